/*
 * Sends 3000 random commands to a virtual chip secured with BAC and asserts that each answer
 * carries at least a status word. The fixed seed makes every run send the same sequence, so a
 * failure can be repeated.
 */
#include <gtest/gtest.h>

#include <random>

#include "HexBytes.h"
#include "ReaderSession.h"
#include "testing/virtual_chip/TestPassport.h"

namespace Quellora::testing {
namespace {

// Random and truncated commands, plain and with the secure-messaging class, never
// crash the chip and always get a status word.
TEST(HostileCommands, EveryCommandGetsAStatusWord) {
  TestPassport passport = TestPassport::make(TestPassport::specimenMrz());
  auto chip = passport.chip();
  ReaderSession reader(*chip);
  std::mt19937 random(20261213);
  const uint8_t instructions[] = {0xA4, 0xB0, 0xB1, 0x84, 0x82, 0x22, 0x86, 0x88, 0xC0, 0x00};
  for (int round = 0; round < 3000; ++round) {
    // Every 500 rounds the chip is reset and BAC is run again, because broken frames end secure
    // messaging.
    if (round % 500 == 0) {
      chip->reset();
      reader.send(ReaderSession::command(0x00, 0xA4, 0x04, 0x0C, hexBytes("A0000002471001")));
      ASSERT_TRUE(reader.basicAccessControl(passport.mrzKey(), Bytes(8, 0x01), Bytes(16, 0x02)));
    }
    // The command is 0 to 39 bytes long, so empty and truncated commands occur too.
    Bytes command(random() % 40);
    for (auto& b : command) b = static_cast<uint8_t>(random());
    if (command.size() >= 2) {
      // The class byte rotates through three values, and the instruction comes from the list,
      // which includes 0x00.
      command[0] = (round % 3 == 0) ? 0x0C : (round % 3 == 1) ? 0x00 : 0x10;
      command[1] = instructions[random() % std::size(instructions)];
    }
    if (round % 7 == 0 && command.size() > 5) {
      // A well-formed protected frame around random content.
      CommandApdu inner;
      inner.ins = command[1];
      inner.p1 = command[2];
      inner.p2 = command[3];
      inner.data.assign(command.begin() + 4, command.end());
      inner.ne = 256;
      command = reader.protect(inner);
      // Corrupts one byte at an index from 5 to size-2, leaving the first five bytes and the last
      // byte alone. The XOR value is 1 to 255 and never zero, so the frame always changes.
      command[5 + random() % (command.size() - 6)] ^= static_cast<uint8_t>(1 + random() % 255);
    }
    Bytes answer = chip->transmit(command);
    ASSERT_GE(answer.size(), 2u) << hexText(command);
  }
}

}  // namespace
}  // namespace Quellora::testing
