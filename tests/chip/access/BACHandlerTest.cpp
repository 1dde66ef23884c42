/*
 * Runs BAC against a test passport's virtual chip and checks the secure messaging it leaves on the
 * reader. That means DES, a send sequence counter built from both random values, and a DG1 that
 * reads back equal to the passport's. It also checks key derivation from the MRZ key alone and
 * that a second run replaces the session. A wrong key, a missing reader or a spoilt
 * mutual-authentication answer must each raise the expected chip error kind and leave no secure
 * messaging installed.
 */
#include "chip/access/BACHandler.h"

#include <gtest/gtest.h>

#include "chip/base/ZUDIvevaravIrarazError.h"
#include "tests/chip/ChipErrorOf.h"
#include "tests/chip/access/AccessTestSupport.h"

namespace Quellora {
namespace {

using testing::ChipSession;
using Kind = ZUDIvevaravIrarazError::Kind;

TEST(BACHandlerTest, OpensTheChipAndReadsDG1UnderSecureMessaging) {
  ChipSession session;
  BACHandler handler(session.reader);
  handler.performBACAndGetSessionKeys(session.passport.mrzKey());

  ASSERT_NE(session.reader->secureMessaging(), nullptr);
  EXPECT_EQ(session.reader->secureMessaging()->algoName(), SecureMessagingSupportedAlgorithms::DES);
  // SSC: last 4 bytes of RND.ICC, then last 4 bytes of RND.IFD.
  Bytes ssc(handler.rnd_icc().end() - 4, handler.rnd_icc().end());
  ssc.insert(ssc.end(), handler.rnd_ifd().end() - 4, handler.rnd_ifd().end());
  EXPECT_EQ(session.reader->secureMessaging()->ssc(), ssc);
  EXPECT_EQ(session.read(DataGroupId::DG1), session.passport.dataGroup(1));
}

TEST(BACHandlerTest, BasicAccessKeysAreThreeKeyFormOfTheKseed) {
  BACHandler handler;
  auto [kenc, kmac] = handler.deriveDocumentBasicAccessKeys("L898902C<369080619406236");
  ASSERT_EQ(kenc.size(), 24u);
  ASSERT_EQ(kmac.size(), 24u);
  // Each key is 24 bytes with its last 8 equal to its first 8, so the third part repeats the
  // first.
  EXPECT_EQ(Bytes(kenc.begin() + 16, kenc.end()), Bytes(kenc.begin(), kenc.begin() + 8));
  // ICAO 9303 Part 11 worked example (Appendix D): Kseed, Kenc and Kmac with parity bits unadjusted.
  EXPECT_EQ(handler.generateInitialKseed("L898902C<369080619406236"),
            (Bytes{0x23, 0x9A, 0xB9, 0xCB, 0x28, 0x2D, 0xAF, 0x66, 0x23, 0x1D, 0xC5, 0xA4, 0xDF, 0x6B, 0xFB, 0xAE}));
}

TEST(BACHandlerTest, RepeatedRunReplacesTheSessionAndStillReads) {
  ChipSession session;
  BACHandler(session.reader).performBACAndGetSessionKeys(session.passport.mrzKey());
  auto first = session.reader->secureMessaging();
  BACHandler(session.reader).performBACAndGetSessionKeys(session.passport.mrzKey());
  // Pointer comparison: the second run installs a new secure messaging object rather than reusing
  // the first.
  EXPECT_NE(session.reader->secureMessaging(), first);
  EXPECT_EQ(session.read(DataGroupId::DG1), session.passport.dataGroup(1));
}

TEST(BACHandlerTest, WrongMrzKeyIsInvalidMRZKeyAndLeavesNoSecureMessaging) {
  ChipSession session;
  BACHandler handler(session.reader);
  EXPECT_EQ(chipErrorOf([&] { handler.performBACAndGetSessionKeys("X00000000<000000000000000"); }), Kind::InvalidMRZKey);
  EXPECT_EQ(session.reader->secureMessaging(), nullptr);
  // The terminal's 16-byte key is already set even though the run failed.
  EXPECT_EQ(handler.kifd().size(), 16u);
}

TEST(BACHandlerTest, WithoutTagReaderNothingHappens) {
  BACHandler handler;
  EXPECT_EQ(chipErrorOf([&] { handler.performBACAndGetSessionKeys("L898902C<369080619406236"); }),
            Kind::NoConnectedTag);
  // With no reader the run throws NoConnectedTag and no session encryption key is left behind.
  EXPECT_TRUE(handler.ksenc().empty());
}

// A reader that lets a test spoil the MUTUAL AUTHENTICATE answer.
class SpoilingReader : public TagReader {
 public:
  using TagReader::TagReader;
  // Must be set before the handler runs; it gets the answer's data by reference and changes it in
  // place.
  std::function<void(Bytes&)> spoil;
  ResponseAPDU doMutualAuthentication(const Bytes& cmdData) override {
    ResponseAPDU answer = TagReader::doMutualAuthentication(cmdData);
    spoil(answer.data);
    return answer;
  }
};

TEST(BACHandlerTest, SpoiltAnswersAreRefusedWithoutSecureMessaging) {
  struct Case {
    const char* name;
    std::function<void(Bytes&)> spoil;
    Kind expected;
  };
  // The full answer has at least 40 bytes: cutting it to 39 is the short case, byte 39 is flipped
  // for the MAC case and byte 9 for the cryptogram case. An emptied answer is reported as a wrong
  // MRZ key rather than as short data.
  const Case cases[] = {
      {"empty", [](Bytes& data) { data.clear(); }, Kind::InvalidMRZKey},
      {"short", [](Bytes& data) { data.resize(39); }, Kind::InvalidDataPassed},
      {"wrong MAC", [](Bytes& data) { data[39] ^= 0x01; }, Kind::InvalidResponseChecksum},
      {"cryptogram altered", [](Bytes& data) { data[9] ^= 0x01; }, Kind::InvalidResponseChecksum},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChipSession session;
    // Each case builds a new session and wraps its tag in a fresh reader, so a spoilt run leaves
    // no state for the next.
    auto reader = std::make_shared<SpoilingReader>(session.reader->tag());
    reader->spoil = c.spoil;
    BACHandler handler(reader);
    EXPECT_EQ(chipErrorOf([&] { handler.performBACAndGetSessionKeys(session.passport.mrzKey()); }), c.expected);
    EXPECT_EQ(reader->secureMessaging(), nullptr);
  }
}

}  // namespace
}  // namespace Quellora
