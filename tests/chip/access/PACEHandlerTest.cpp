/*
 * Runs PACE against a test passport's virtual chip for each generic-mapping suite the chip offers
 * and checks the secure messaging it installs. The chip's fault hooks then drive the failure
 * paths: a wrong MRZ key, card access without PACE info, integrated mapping, chip keys that must
 * be refused, malformed or misplaced GENERAL AUTHENTICATE answers, and a wrong chip token. Every
 * failed run must leave the reader without secure messaging. The last tests compare the sent
 * commands and public-key encodings with fixed bytes, taken from the chip's command trace and from
 * encodePublicKey.
 */
#include "chip/access/PACEHandler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "chip/base/ZUDIvevaravIrarazError.h"
#include "chip/crypto/OpenSSLUtils.h"
#include "chip/lds/SecurityInfo.h"
#include "tests/chip/ChipErrorOf.h"
#include "tests/chip/access/AccessTestSupport.h"
#include "tests/chip/access/ProtocolTestName.h"
#include "testing/support/LogCapture.h"
#include "tests/testing/HexBytes.h"

namespace Quellora {
namespace {

using testing::ChipSession;
using testing::ChipFaults;
using testing::TestPassportOptions;
using Kind = ZUDIvevaravIrarazError::Kind;

// Test passport options that offer a single PACE entry: the given OID with the given parameter id.
TestPassportOptions offering(const std::string& oid, int parameterId) {
  TestPassportOptions options;
  options.pace = {{oid, parameterId}};
  return options;
}

// The PACE error of a run, with its text.
std::optional<ZUDIvevaravIrarazError> paceErrorOf(PACEHandler& handler, const std::string& mrzKey) {
  try {
    handler.doPACE(mrzKey);
  } catch (const ZUDIvevaravIrarazError& error) {
    return error;
  }
  return std::nullopt;
}

// keySize is the expected length in bytes of both the session encryption key and the PACE key. It
// is 16, 24 or 32 for AES by strength, and 24 for every 3DES suite in the list.
struct Suite {
  std::string_view oid;
  int parameterId;
  SecureMessagingSupportedAlgorithms family;
  size_t keySize;
};

// Prints a parameter by the same name the instantiation gives it.
void PrintTo(const Suite& suite, std::ostream* os) { *os << testing::protocolTestName(suite.oid, suite.parameterId); }

class PACESuiteTest : public ::testing::TestWithParam<Suite> {};

TEST_P(PACESuiteTest, OpensTheChipAndReadsDG1UnderSecureMessaging) {
  const Suite& suite = GetParam();
  ChipSession session(offering(std::string(suite.oid), suite.parameterId));
  PACEHandler handler(session.cardAccess(), session.reader);
  handler.doPACE(session.passport.mrzKey());

  const auto& secureMessaging = session.reader->secureMessaging();
  ASSERT_NE(secureMessaging, nullptr);
  EXPECT_EQ(secureMessaging->algoName(), suite.family);
  EXPECT_EQ(secureMessaging->ksenc().size(), suite.keySize);
  // A PACE session starts its counter at eight zero bytes.
  EXPECT_EQ(secureMessaging->ssc(), Bytes(8, 0x00));
  EXPECT_EQ(handler.paceKey().size(), suite.keySize);
  EXPECT_EQ(session.read(DataGroupId::DG1), session.passport.dataGroup(1));
}

// Parameter ids 12, 13 and 16 go with the ECDH suites, and 1 and 2 with the DH ones. The key-fault
// test below relies on the DH ids being below 3.
INSTANTIATE_TEST_SUITE_P(
    Suites, PACESuiteTest,
    ::testing::Values(
        Suite{SecurityInfo::ID_PACE_ECDH_GM_AES_CBC_CMAC_128, 12, SecureMessagingSupportedAlgorithms::AES, 16},
        Suite{SecurityInfo::ID_PACE_ECDH_GM_AES_CBC_CMAC_192, 12, SecureMessagingSupportedAlgorithms::AES, 24},
        Suite{SecurityInfo::ID_PACE_ECDH_GM_AES_CBC_CMAC_256, 12, SecureMessagingSupportedAlgorithms::AES, 32},
        Suite{SecurityInfo::ID_PACE_ECDH_GM_3DES_CBC_CBC, 12, SecureMessagingSupportedAlgorithms::DES, 24},
        Suite{SecurityInfo::ID_PACE_ECDH_GM_AES_CBC_CMAC_128, 13, SecureMessagingSupportedAlgorithms::AES, 16},
        Suite{SecurityInfo::ID_PACE_ECDH_GM_AES_CBC_CMAC_192, 13, SecureMessagingSupportedAlgorithms::AES, 24},
        Suite{SecurityInfo::ID_PACE_ECDH_GM_AES_CBC_CMAC_256, 13, SecureMessagingSupportedAlgorithms::AES, 32},
        Suite{SecurityInfo::ID_PACE_ECDH_GM_3DES_CBC_CBC, 13, SecureMessagingSupportedAlgorithms::DES, 24},
        Suite{SecurityInfo::ID_PACE_ECDH_GM_AES_CBC_CMAC_128, 16, SecureMessagingSupportedAlgorithms::AES, 16},
        Suite{SecurityInfo::ID_PACE_ECDH_GM_AES_CBC_CMAC_256, 16, SecureMessagingSupportedAlgorithms::AES, 32},
        Suite{SecurityInfo::ID_PACE_ECDH_GM_3DES_CBC_CBC, 16, SecureMessagingSupportedAlgorithms::DES, 24},
        Suite{SecurityInfo::ID_PACE_DH_GM_AES_CBC_CMAC_128, 1, SecureMessagingSupportedAlgorithms::AES, 16},
        Suite{SecurityInfo::ID_PACE_DH_GM_AES_CBC_CMAC_128, 2, SecureMessagingSupportedAlgorithms::AES, 16},
        Suite{SecurityInfo::ID_PACE_DH_GM_AES_CBC_CMAC_192, 2, SecureMessagingSupportedAlgorithms::AES, 24},
        Suite{SecurityInfo::ID_PACE_DH_GM_AES_CBC_CMAC_256, 2, SecureMessagingSupportedAlgorithms::AES, 32},
        Suite{SecurityInfo::ID_PACE_DH_GM_3DES_CBC_CBC, 2, SecureMessagingSupportedAlgorithms::DES, 24}),
    [](const auto& suite) { return testing::protocolTestName(suite.param.oid, suite.param.parameterId); });

TEST(PACEHandlerTest, WrongMrzKeyIsInvalidMRZKeyAndInstallsNothing) {
  ChipSession session;
  PACEHandler handler(session.cardAccess(), session.reader);
  // The wrong key must be refused by the chip's answers, not by a local check on its form, and
  // must install nothing.
  auto error = paceErrorOf(handler, "X00000000<000000000000000");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind(), Kind::InvalidMRZKey);
  EXPECT_EQ(session.reader->secureMessaging(), nullptr);
}

TEST(PACEHandlerTest, NoPaceInfoIsNotSupported) {
  // The card access holds no PACE info, so constructing the handler alone throws NotYetSupported;
  // no reader is given.
  EXPECT_EQ(chipErrorOf([] { PACEHandler(CardAccess(Bytes{0x31, 0x00}), nullptr); }), Kind::NotYetSupported);
}

TEST(PACEHandlerTest, IntegratedMappingIsNotRunAndSendsNoMappingCommand) {
  ChipSession session(offering(std::string(SecurityInfo::ID_PACE_ECDH_IM_AES_CBC_CMAC_128), 13));
  PACEHandler handler(session.cardAccess(), session.reader);
  // The chip does not know the suite and refuses MSE:Set AT already.
  auto error = paceErrorOf(handler, session.passport.mrzKey());
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind(), Kind::ResponseError);
  // Calling the integrated-mapping step directly, even with empty input, throws PACEError, so that
  // mapping is never carried out.
  EXPECT_EQ(chipErrorOf([&] { handler.doPACEStep2IM({}); }), Kind::PACEError);
}

TEST(PACEHandlerTest, ChipKeysThatMustNotBeAcceptedEndTheRun) {
  struct Case {
    const char* name;
    int parameterId;
    ChipFaults::PaceKey mappingKey;
    ChipFaults::PaceKey ephemeralKey;
    std::string expectedText;
  };
  const std::string badMapping =
      "Failed to compute new shared secret mapping point from mapping key and passport public mapping key";
  const Case cases[] = {
      {"EC ephemeral key is the terminal's", 13, ChipFaults::PaceKey::asComputed, ChipFaults::PaceKey::terminalKey,
       "PACEError (Step3 KeyEx) - Passports ephemeral key equals the terminal's"},
      {"DH ephemeral key is the terminal's", 2, ChipFaults::PaceKey::asComputed, ChipFaults::PaceKey::terminalKey,
       "PACEError (Step3 KeyEx) - Passports ephemeral key equals the terminal's"},
      {"EC ephemeral key at infinity", 13, ChipFaults::PaceKey::asComputed, ChipFaults::PaceKey::degenerate,
       "PACEError (Step3 KeyEx) - Unable to decode passports ephemeral key"},
      {"DH ephemeral value 1", 2, ChipFaults::PaceKey::asComputed, ChipFaults::PaceKey::degenerate,
       "PACEError (Step3 KeyEx) - Unable to decode passports ephemeral key"},
      {"EC mapping key at infinity", 13, ChipFaults::PaceKey::degenerate, ChipFaults::PaceKey::asComputed, badMapping},
      {"DH mapping value 1", 2, ChipFaults::PaceKey::degenerate, ChipFaults::PaceKey::asComputed,
       "Unable to decode passports mapping key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Below 3 means DH in this file, so ids 2 and 13 pick the DH and ECDH suites of the same
    // AES-128 strength.
    const auto oid = c.parameterId < 3 ? SecurityInfo::ID_PACE_DH_GM_AES_CBC_CMAC_128
                                       : SecurityInfo::ID_PACE_ECDH_GM_AES_CBC_CMAC_128;
    ChipSession session(offering(std::string(oid), c.parameterId));
    // One of the two chip keys is replaced by the terminal's own key or by a degenerate value,
    // while the other stays as computed.
    session.chip->faults().paceMappingKey = c.mappingKey;
    session.chip->faults().paceEphemeralKey = c.ephemeralKey;
    PACEHandler handler(session.cardAccess(), session.reader);
    try {
      handler.doPACE(session.passport.mrzKey());
      ADD_FAILURE() << "the run succeeded";
    } catch (const std::exception& error) {
      EXPECT_EQ(std::string(error.what()), c.expectedText);
    }
    // In a full run, the trace test below shows steps 1 to 3 sent with first byte 0x10 and the
    // last command with 0x00. A nonzero first byte on the last traced command therefore means the
    // token step was never sent.
    EXPECT_EQ(session.reader->secureMessaging(), nullptr);
    // No token was sent: the run stopped before step 4.
    EXPECT_NE(session.chip->trace().back().command[0], 0x00);
  }
}

TEST(PACEHandlerTest, MalformedGeneralAuthenticateAnswersGiveClearErrors) {
  struct Case {
    const char* name;
    uint8_t step;  // the tag the chip's answer should carry
    Bytes answer;
    std::string expectedText;
  };
  const std::string noToken = "PACEError (Step3 KeyAgreement) - No authentication token in the passport's answer";
  // Each case replaces the chip's answer for one step, keyed by the tag that answer should carry:
  // 80 for the nonce, 82 for the mapping key, 84 for the ephemeral key and 86 for the token.
  // Broken framing gives InvalidASN1Value except at the token step, where an empty or truncated 7C
  // reads as a missing token. The token itself must sit under 86 and be exactly 8 bytes.
  const Case cases[] = {
      {"no 7C", 0x80, {0x80, 0x01, 0x00}, "InvalidASN1Value"},
      {"7C runs past the end", 0x80, {0x7C, 0x12, 0x80, 0x10, 0x01}, "InvalidASN1Value"},
      {"nonce not under 80", 0x80, {0x7C, 0x03, 0x81, 0x01, 0x00}, "InvalidASN1Value"},
      {"nonce object truncated", 0x80, {0x7C, 0x03, 0x80, 0x10, 0x01}, "InvalidASN1Value"},
      {"empty nonce", 0x80, {0x7C, 0x02, 0x80, 0x00}, "PACEError (Step1) - Unable to decrypt the passport's nonce"},
      {"mapping key under 83", 0x82, {0x7C, 0x03, 0x83, 0x01, 0x04}, "InvalidASN1Value"},
      {"empty 7C for the key", 0x84, {0x7C, 0x00}, "InvalidASN1Value"},
      {"empty 7C for the token", 0x86, {0x7C, 0x00}, noToken},
      {"token object truncated", 0x86, {0x7C, 0x04, 0x86, 0x08, 0x01, 0x02}, noToken},
      {"token under 87", 0x86, {0x7C, 0x0A, 0x87, 0x08, 1, 2, 3, 4, 5, 6, 7, 8},
       "PACEError (Step3 KeyAgreement) - Authentication token not under tag 86"},
      {"token of 7 bytes", 0x86, {0x7C, 0x09, 0x86, 0x07, 1, 2, 3, 4, 5, 6, 7},
       "PACEError (Step3 KeyAgreement) - Authentication token of 7 bytes, 8 expected"},
      {"token of 9 bytes", 0x86, {0x7C, 0x0B, 0x86, 0x09, 1, 2, 3, 4, 5, 6, 7, 8, 9},
       "PACEError (Step3 KeyAgreement) - Authentication token of 9 bytes, 8 expected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChipSession session;
    // Only this step's answer is replaced; the chip answers the other steps as usual.
    session.chip->faults().paceAnswers[c.step] = c.answer;
    PACEHandler handler(session.cardAccess(), session.reader);
    auto error = paceErrorOf(handler, session.passport.mrzKey());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->value(), c.expectedText);
    EXPECT_EQ(session.reader->secureMessaging(), nullptr);
  }
}

TEST(PACEHandlerTest, RightTokenUnderAnotherTagIsRefused) {
  ChipSession session;
  // The chip sends the correct token but under tag 8E, so only the tag check can refuse it.
  session.chip->faults().paceTokenTag = 0x8E;
  PACEHandler handler(session.cardAccess(), session.reader);
  auto error = paceErrorOf(handler, session.passport.mrzKey());
  ASSERT_TRUE(error);
  EXPECT_EQ(error->value(), "PACEError (Step3 KeyAgreement) - Authentication token not under tag 86");
  EXPECT_EQ(session.reader->secureMessaging(), nullptr);
}

// Tokens are written as unsigned decimal lists, in the reason and in the log.
TEST(PACEHandlerTest, WrongChipTokenIsAMismatch) {
  ChipSession session;
  // The framing is right but the bytes are wrong; 255 shows the bytes print as unsigned.
  session.chip->faults().paceAnswers[0x86] = {0x7C, 0x0A, 0x86, 0x08, 18, 0, 255, 4, 5, 6, 7, 8};
  PACEHandler handler(session.cardAccess(), session.reader);
  testing::LogCapture capture("PACE");
  auto error = paceErrorOf(handler, session.passport.mrzKey());
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind(), Kind::PACEError);
  // Eight decimal numbers of one to three digits in brackets. The expected token depends on the
  // run's keys, so only its form is checked.
  const std::string list = "\\[([0-9]{1,3}, ){7}[0-9]{1,3}\\]";
  const std::string received = "\\[18, 0, 255, 4, 5, 6, 7, 8\\]";
  const std::string mismatch = "Error PICC Token mismatch!\npicToken - " + received + "\nexpectedPICCToken - " + list;
  // MatchesRegex must match the whole text, so nothing may follow the expected token list.
  EXPECT_THAT(error->value(), ::testing::MatchesRegex("PACEError \\(Step3 KeyAgreement\\) - " + mismatch));
  EXPECT_EQ(session.reader->secureMessaging(), nullptr);

  const std::vector<std::string> lines = capture.messages("PACE");
  const std::pair<std::string, std::string> rows[] = {
      {"authentication token - ", "authentication token - " + list},
      {"Expecting authentication token", "Expecting authentication token from passport - " + list},
      {"Received authentication token", "Received authentication token from passport - " + received},
      {"Error PICC Token mismatch!", mismatch},
  };
  for (const auto& [start, pattern] : rows) {
    // Each row takes the first line starting with its prefix and then demands that the whole line
    // match the pattern.
    auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(start); });
    ASSERT_NE(line, lines.end()) << start;
    EXPECT_THAT(*line, ::testing::MatchesRegex(pattern));
  }
}

TEST(PACEHandlerTest, MseSetAtAndFirstGeneralAuthenticateAreTheDocumentedBytes) {
  ChipSession session(offering(std::string(SecurityInfo::ID_PACE_ECDH_GM_AES_CBC_CMAC_128), 13));
  PACEHandler handler(session.cardAccess(), session.reader);
  handler.doPACE(session.passport.mrzKey());
  const auto& trace = session.chip->trace();
  ASSERT_GE(trace.size(), 5u);
  // The exact MSE:Set AT command for the 128-bit AES ECDH suite with parameter id 13.
  EXPECT_EQ(trace[0].command, testing::hexBytes("00 22 C1 A4 0F 80 0A 04 00 7F 00 07 02 02 04 02 02 83 01 01"));
  // The first GENERAL AUTHENTICATE carries an empty 7C and is sent chained, with first byte 0x10.
  EXPECT_EQ(trace[1].command, testing::hexBytes("10 86 00 00 02 7C 00 00"));
  EXPECT_EQ(trace[2].command[0], 0x10);
  // Bytes 0 to 4 are the header and length, so the data starts at offset 5. It holds a 7C of 0x43
  // = 67 bytes, whose 81 object holds 0x41 = 65 bytes of the terminal's mapping key.
  EXPECT_EQ(Bytes(trace[2].command.begin() + 5, trace[2].command.begin() + 9), testing::hexBytes("7C 43 81 41"));
  EXPECT_EQ(trace[3].command[0], 0x10);
  // Only the final token command goes out unchained, with first byte 0x00.
  EXPECT_EQ(trace[4].command[0], 0x00);
}

TEST(PACEHandlerTest, EncodedPublicKeyIs7F49WithOidAndPoint) {
  ChipSession session(offering(std::string(SecurityInfo::ID_PACE_ECDH_GM_AES_CBC_CMAC_128), 12));
  KeyHandle key = session.cardAccess().paceInfo()->createMappingKey();
  Bytes encoded = PACEHandler::encodePublicKey(std::string(SecurityInfo::ID_PACE_ECDH_GM_AES_CBC_CMAC_128), key.get());
  Bytes point = *OpenSSLUtils::getPublicKeyData(key.get());
  Bytes expected = testing::hexBytes("7F 49 4F 06 0A 04 00 7F 00 07 02 02 04 02 02 86 41");
  expected.insert(expected.end(), point.begin(), point.end());
  // The 3-byte header 7F 49 4F is followed by 0x4F = 79 bytes: the 12-byte OID object, 86 41 and
  // the 65-byte point, 82 bytes in all.
  EXPECT_EQ(encoded.size(), 82u);
  EXPECT_EQ(encoded, expected);
}

TEST(PACEHandlerTest, EncodedDhPublicKeyUsesTag84AndLongLengths) {
  ChipSession session(offering(std::string(SecurityInfo::ID_PACE_DH_GM_AES_CBC_CMAC_128), 2));
  KeyHandle key = session.cardAccess().paceInfo()->createMappingKey();
  Bytes value = *OpenSSLUtils::getPublicKeyData(key.get());
  Bytes encoded = PACEHandler::encodePublicKey(std::string(SecurityInfo::ID_PACE_DH_GM_AES_CBC_CMAC_128), key.get());
  const size_t keyObjectOffset = 4 + 12;  // 7F 49 82 xx xx is 5 bytes when the content passes 255
  // Guards the indexing below against a short encoding.
  ASSERT_GT(encoded.size(), keyObjectOffset + 4);
  // 0x82 means two length bytes follow, so the content passes 255 bytes and the header takes 5
  // bytes.
  EXPECT_EQ(encoded[2], 0x82);
  // Five header bytes plus the 12-byte OID object put the key's tag at offset 17; DH keys use 84
  // where EC points use 86.
  EXPECT_EQ(encoded[5 + 12], 0x84);
  // The key object ends the encoding, so its last bytes are the raw public value.
  EXPECT_EQ(Bytes(encoded.end() - static_cast<std::ptrdiff_t>(value.size()), encoded.end()), value);
}

}  // namespace
}  // namespace Quellora
