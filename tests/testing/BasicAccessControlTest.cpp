/*
 * Replays the ICAO worked example of BAC and secure messaging against a VirtualChip. The chip's
 * random draws are scripted with the published chip values, so the published command bytes must
 * produce the published responses byte for byte. A ReaderSession fed the published terminal values
 * must then produce the same commands and read EF.COM.
 */
#include <gtest/gtest.h>

#include <memory>

#include "HexBytes.h"
#include "ReaderSession.h"
#include "testing/virtual_chip/ChipCrypto.h"
#include "testing/virtual_chip/ScriptedByteSource.h"
#include "testing/virtual_chip/VirtualChip.h"

namespace Quellora::testing {
namespace {

// The worked example of BAC and secure messaging published in ICAO Doc 9303-11, Appendix D.
const std::string kMrzInfo = "L898902C<369080619406236";
// kRndIc and kKIc are the chip's challenge and key material, and kRndIfd and kKIfd are the
// terminal's. Only the chip's two are queued in the byte source; the terminal's are passed to the
// reader.
const Bytes kRndIc = hexBytes("4608F91988702212");
const Bytes kRndIfd = hexBytes("781723860C06C226");
const Bytes kKIfd = hexBytes("0B795240CB7049B01C19B33E32804F0B");
const Bytes kKIc = hexBytes("0B4F80323EB3191CB04970CB4052790B");
// EF.COM's content, which exampleProfile stores under file id 0x011E.
const Bytes kEfCom = hexBytes("60145F0104303130365F36063034303030305C026175");

// Clears the low bit of each byte, for example 0xAB becomes 0xAA, so that keys differing only in
// DES parity compare equal.
Bytes withoutParity(Bytes key) {
  for (auto& b : key) b &= 0xFE;
  return key;
}

ChipProfile exampleProfile() {
  ChipProfile profile;
  profile.mrzKey = kMrzInfo;
  profile.files[0x011E] = kEfCom;
  return profile;
}

class AppendixDExample : public ::testing::Test {
 protected:
  // The queue order is the challenge first and then the key material. random_ is shared with the
  // chip so that a test can check afterwards that both were drawn.
  AppendixDExample()
      : random_(std::make_shared<ScriptedByteSource>(std::deque<Bytes>{kRndIc, kKIc})), chip_(exampleProfile(), random_) {}

  void selectApplication() {
    ASSERT_EQ(hexText(chip_.transmit(hexBytes("00A4040C07A0000002471001"))), "9000");
  }
  // GET CHALLENGE must return kRndIc followed by 9000. EXTERNAL AUTHENTICATE then carries the
  // published terminal cryptogram, and the chip's published cryptogram must come back.
  void authenticate() {
    selectApplication();
    ASSERT_EQ(hexText(chip_.transmit(hexBytes("0084000008"))), "4608F919887022129000");
    ASSERT_EQ(hexText(chip_.transmit(hexBytes(
                  "008200002872C29C2371CC9BDB65B779B8E8D37B29ECC154AA56A8799FAE2F498F76ED92F25F1448EEA8AD90A728"))),
              "46B9342A41396CD7386BF5803104D7CEDC122B9132139BAF2EEDC94EE178534F2F2D235D074D74499000");
  }

  std::shared_ptr<ScriptedByteSource> random_;
  VirtualChip chip_;
};

TEST_F(AppendixDExample, KeysDerivedFromTheMrzMatchThePublishedOnes) {
  Bytes digest = ChipCrypto::sha1(Bytes(kMrzInfo.begin(), kMrzInfo.end()));
  // The key seed is the first 16 of SHA-1's 20 bytes.
  Bytes seed(digest.begin(), digest.begin() + 16);
  EXPECT_EQ(hexText(seed), "239AB9CB282DAF66231DC5A4DF6BFBAE");
  Bytes kEnc = ChipCrypto::deriveKey(seed, 1, CipherFamily::tripleDes, 128);
  Bytes kMac = ChipCrypto::deriveKey(seed, 2, CipherFamily::tripleDes, 128);
  ASSERT_EQ(kEnc.size(), 24u);
  // A 128-bit 3DES key is returned as 24 bytes with the last 8 equal to the first 8 (K1, K2, K1).
  EXPECT_EQ(Bytes(kEnc.begin() + 16, kEnc.end()), Bytes(kEnc.begin(), kEnc.begin() + 8));
  // The published keys have their DES parity bits set; the bits do not take part in DES.
  EXPECT_EQ(withoutParity(Bytes(kEnc.begin(), kEnc.begin() + 16)),
            withoutParity(hexBytes("AB94FDECF2674FDFB9B391F85D7F76F2")));
  EXPECT_EQ(withoutParity(Bytes(kMac.begin(), kMac.begin() + 16)),
            withoutParity(hexBytes("7962D9ECE03D1ACD4C76089DCE131543")));
}

TEST_F(AppendixDExample, ChipAnswersMutualAuthenticationAsPublished) {
  authenticate();
  EXPECT_TRUE(chip_.secured());
  // Zero remaining means the chip took both scripted values and no others.
  EXPECT_EQ(random_->remaining(), 0u);
}

TEST_F(AppendixDExample, ChipAnswersTheProtectedCommandsAsPublished) {
  authenticate();
  // SELECT EF.COM
  EXPECT_EQ(hexText(chip_.transmit(hexBytes("0CA4020C158709016375432908C044F68E08BF8B92D635FF24F800"))),
            "990290008E08FA855A5D4C50A8ED9000");
  // READ BINARY of the first four bytes
  EXPECT_EQ(hexText(chip_.transmit(hexBytes("0CB000000D9701048E08ED6705417E96BA5500"))),
            "8709019FF0EC34F9922651990290008E08AD55CC17140B2DED9000");
  // READ BINARY of the remaining 18 bytes from offset 4
  EXPECT_EQ(hexText(chip_.transmit(hexBytes("0CB000040D9701128E082EA28A70F3C7B53500"))),
            "871901FB9235F4E4037F2327DCC8964F1F9B8C30F42C8E2FFF224A990290008E08C8B2787EAEA07D749000");
}

TEST_F(AppendixDExample, TestReaderReproducesThePublishedCommandsAndReadsEfCom) {
  selectApplication();
  ReaderSession reader(chip_);
  ASSERT_TRUE(reader.basicAccessControl(kMrzInfo, kRndIfd, kKIfd));
  // Traced from the constants: the last four bytes of RND.IC (88702212) followed by the last four
  // of RND.IFD (0C06C226).
  EXPECT_EQ(reader.ssc(), 0x887022120C06C226u);
  // protect runs on a copy so that the original reader's counter is still at its post-BAC value
  // when readFile starts.
  ReaderSession copy = reader;
  EXPECT_EQ(hexText(copy.protect(ReaderSession::command(0x00, 0xA4, 0x02, 0x0C, {0x01, 0x1E}))),
            "0CA4020C158709016375432908C044F68E08BF8B92D635FF24F800");
  EXPECT_EQ(reader.readFile(0x011E), kEfCom);
}

TEST_F(AppendixDExample, WrongMrzIsRefusedWithAuthenticationFailed) {
  selectApplication();
  ReaderSession reader(chip_);
  // Only the last check digit differs (6 becomes 7), so the derived keys differ and the chip
  // answers 6300 without entering secure messaging.
  EXPECT_FALSE(reader.basicAccessControl("L898902C<369080619406237", kRndIfd, kKIfd));
  EXPECT_EQ(hexText(chip_.trace().back().response), "6300");
  EXPECT_FALSE(chip_.secured());
}

}  // namespace
}  // namespace Quellora::testing
