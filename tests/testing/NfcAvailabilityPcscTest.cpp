#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "PcscdHarness.h"
#include "platform/nfc/NfcAvailability.h"
#include "testing/virtual_chip/TestPassport.h"

namespace Quellora::testing {
namespace {

// With the virtual chip in vpcd's reader, the default (PC/SC) availability says
// chip reading is possible, without a session being opened.
TEST(NfcAvailabilityPcsc, IsTrueWithTheVirtualChipInVpcd) {
  if (!pcscToolsInstalled()) SKIP_WITHOUT_PCSC(kPcscToolsMissing);
  TestPassport passport = TestPassport::make(TestPassport::specimenMrz());
  auto chip = passport.chip();
  VirtualCardOnPcscd card(*chip);
  if (!card.unavailable().empty()) SKIP_WITHOUT_PCSC(card.unavailable());

  ::unsetenv("QUELLORA_NFC");
  const auto availability = platform::nfc::NfcAvailability::fromEnvironment();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!availability->readingAvailable() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(availability->readingAvailable());
  EXPECT_EQ(card.link().commandsServed(), 0u);
}

}  // namespace
}  // namespace Quellora::testing
