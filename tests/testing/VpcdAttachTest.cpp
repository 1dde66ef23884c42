/*
 * Checks end to end that a virtual passport chip, attached to a running pcscd through a vpcd link,
 * appears to PC/SC clients as a card in a reader. The test skips when the PC/SC tools or the vpcd
 * attachment are unavailable. It then waits for pcscd to answer and polls the reader list for a
 * reader whose name begins with "Virtual PCD" and that shows a card present. It connects to that
 * card, compares the ATR with the chip's, sends two commands through SCardTransmit and requires
 * the link to have served at least two commands.
 */
#include <gtest/gtest.h>

#include <winscard.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "HexBytes.h"
#include "PcscdHarness.h"
#include "testing/virtual_chip/TestPassport.h"
#include "testing/virtual_chip/VpcdLink.h"

namespace Quellora::testing {
namespace {

// pcscd answers its clients a little after vpcd listens; retried for a bounded time.
bool establishWithin(SCARDCONTEXT& context, std::chrono::milliseconds limit) {
  // The deadline is fixed once, and each failed attempt waits 50 ms, so a 10 second limit allows
  // roughly 200 tries before returning false.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) != SCARD_S_SUCCESS) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

Bytes transmit(SCARDHANDLE card, DWORD protocol, const Bytes& command) {
  // Only a negotiated T=0 selects the T=0 protocol control information; any other protocol is sent
  // as T=1.
  const SCARD_IO_REQUEST* pci = protocol == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0 : SCARD_PCI_T1;
  Bytes answer(258);
  // length goes in as the buffer's capacity and comes back as the byte count actually written,
  // which the resize below keeps.
  DWORD length = static_cast<DWORD>(answer.size());
  if (SCardTransmit(card, pci, command.data(), static_cast<DWORD>(command.size()), nullptr, answer.data(), &length) !=
      SCARD_S_SUCCESS) {
    // A failed transmit yields an empty answer, which the callers' checks on text and size then
    // reject.
    return {};
  }
  answer.resize(length);
  return answer;
}

TEST(VpcdAttach, PcscdSeesTheVirtualPassportAsACard) {
  if (!pcscToolsInstalled()) SKIP_WITHOUT_PCSC(kPcscToolsMissing);
  TestPassport passport = TestPassport::make(TestPassport::specimenMrz());
  auto chip = passport.chip();
  VirtualCardOnPcscd vpcd(*chip);
  if (!vpcd.unavailable().empty()) SKIP_WITHOUT_PCSC(vpcd.unavailable());

  SCARDCONTEXT context = 0;
  ASSERT_TRUE(establishWithin(context, std::chrono::seconds(10))) << "pcscd does not answer";
  // Releases the context on every way out of the test, including the early return of a failed
  // ASSERT.
  std::unique_ptr<SCARDCONTEXT, void (*)(SCARDCONTEXT*)> release(&context, [](SCARDCONTEXT* c) { SCardReleaseContext(*c); });
  std::string reader;
  // Up to 100 rounds with a 100 ms pause after each fruitless one, about ten seconds, since the
  // card can show up after pcscd first answers.
  for (int attempt = 0; attempt < 100 && reader.empty(); ++attempt) {
    char names[2048];
    DWORD size = sizeof names;
    if (SCardListReaders(context, nullptr, names, &size) == SCARD_S_SUCCESS) {
      // The reader list is a run of NUL-terminated names ended by an empty name, so each step
      // skips a name and its terminator.
      for (const char* name = names; *name; name += std::strlen(name) + 1) {
        SCARD_READERSTATE state{};
        state.szReader = name;
        // With the state unaware and a zero timeout, the call returns at once with the reader's
        // current state.
        state.dwCurrentState = SCARD_STATE_UNAWARE;
        if (SCardGetStatusChange(context, 0, &state, 1) == SCARD_S_SUCCESS &&
            (state.dwEventState & SCARD_STATE_PRESENT) && std::string(name).find("Virtual PCD") == 0) {
          reader = name;
          break;
        }
      }
    }
    if (reader.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_FALSE(reader.empty()) << "no reader shows the virtual card";

  // Guarded rather than asserted so that the served-command count below is still checked when no
  // reader appears.
  if (!reader.empty()) {
    SCARDHANDLE card = 0;
    DWORD protocol = 0;
    ASSERT_EQ(SCardConnect(context, reader.c_str(), SCARD_SHARE_SHARED, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &card,
                           &protocol),
              SCARD_S_SUCCESS);
    unsigned char atr[64];
    DWORD atrLength = sizeof atr;
    DWORD state = 0;
    DWORD readerLength = 0;
    ASSERT_EQ(SCardStatus(card, nullptr, &readerLength, &state, &protocol, atr, &atrLength), SCARD_S_SUCCESS);
    EXPECT_EQ(Bytes(atr, atr + atrLength), VirtualChip::atr());
    EXPECT_EQ(hexText(transmit(card, protocol, hexBytes("00A4040C07A0000002471001"))), "9000");
    Bytes challenge = transmit(card, protocol, hexBytes("0084000008"));
    // Ten bytes: the last two, checked next, are the status word, which leaves eight bytes of
    // data.
    ASSERT_EQ(challenge.size(), 10u);
    EXPECT_EQ(hexText(Bytes(challenge.end() - 2, challenge.end())), "9000");
    SCardDisconnect(card, SCARD_LEAVE_CARD);
  }
  // Counts what reached the chip through the link, so at least the two transmits above must show.
  EXPECT_GE(vpcd.link().commandsServed(), 2u);
}

}  // namespace
}  // namespace Quellora::testing
