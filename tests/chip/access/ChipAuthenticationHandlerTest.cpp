/*
 * Runs chip authentication after BAC or PACE, using the keys from DG14 read over the first
 * session. It checks that the reader ends with a new secure messaging object of the expected
 * algorithm family, with a zero counter, that still reads DG1. Parameterised cases cover
 * elliptic-curve and DH agreement with AES or 3DES, with and without a key id. Other tests cover a
 * refused command, a DG14 without chip-authentication keys, OID inference from key OIDs, and the
 * chunk helper that splits long data into segments.
 */
#include "chip/access/ChipAuthenticationHandler.h"

#include <gtest/gtest.h>

#include "chip/access/BACHandler.h"
#include "chip/access/PACEHandler.h"
#include "chip/base/ZUDIvevaravIrarazError.h"
#include "chip/lds/SecurityInfo.h"
#include "tests/chip/ChipErrorOf.h"
#include "tests/chip/access/AccessTestSupport.h"
#include "tests/chip/access/ProtocolTestName.h"

namespace Quellora {
namespace {

using testing::ChipSession;
using testing::TestPassportOptions;
using Kind = ZUDIvevaravIrarazError::Kind;

// One instantiated case: the protocol OID and parameter id the test passport offers in DG14, an
// optional key id, and the family the new secure messaging must use.
struct Protocol {
  std::string_view oid;
  int parameterId;
  std::optional<int> keyId;
  SecureMessagingSupportedAlgorithms family;
};

// For example, a case with key id 1 gets the protocol name plus "Key1", and a case without one
// gets "NoKeyId".
std::string nameOf(const Protocol& protocol) {
  return testing::protocolTestName(protocol.oid, protocol.parameterId) +
         (protocol.keyId ? "Key" + std::to_string(*protocol.keyId) : "NoKeyId");
}

// Lets gtest print a failing parameter by its case name.
void PrintTo(const Protocol& protocol, std::ostream* os) { *os << nameOf(protocol); }

class ChipAuthenticationProtocolTest : public ::testing::TestWithParam<Protocol> {};

TEST_P(ChipAuthenticationProtocolTest, RestartsSecureMessagingAndReadsWithTheNewKeys) {
  const Protocol& protocol = GetParam();
  TestPassportOptions options;
  options.chipAuthentication = TestPassportOptions::ChipAuthentication{std::string(protocol.oid), protocol.parameterId,
                                                                        protocol.keyId};
  ChipSession session(options);
  BACHandler(session.reader).performBACAndGetSessionKeys(session.passport.mrzKey());
  DataGroup14 dg14(session.read(DataGroupId::DG14));
  // Held so that the replacement after chip authentication can be shown by pointer inequality.
  auto before = session.reader->secureMessaging();

  ChipAuthenticationHandler handler(dg14, session.reader);
  ASSERT_TRUE(handler.isChipAuthenticationSupported());
  handler.doChipAuthentication();

  const auto& after = session.reader->secureMessaging();
  ASSERT_NE(after, nullptr);
  EXPECT_NE(after, before);
  EXPECT_EQ(after->algoName(), protocol.family);
  // Chip authentication starts the new session with an all-zero 8-byte counter, unlike BAC, whose
  // counter comes from both random values.
  EXPECT_EQ(after->ssc(), Bytes(8, 0x00));
  // Read straight through the reader without selecting the application again, over the new keys
  // only.
  EXPECT_EQ(session.reader->readDataGroup(DataGroupId::DG1), session.passport.dataGroup(1));
}

INSTANTIATE_TEST_SUITE_P(
    Protocols, ChipAuthenticationProtocolTest,
    ::testing::Values(
        Protocol{SecurityInfo::ID_CA_ECDH_AES_CBC_CMAC_128_OID, 12, 1, SecureMessagingSupportedAlgorithms::AES},
        Protocol{SecurityInfo::ID_CA_ECDH_AES_CBC_CMAC_256_OID, 13, std::nullopt,
                 SecureMessagingSupportedAlgorithms::AES},
        Protocol{SecurityInfo::ID_CA_ECDH_3DES_CBC_CBC_OID, 12, 1, SecureMessagingSupportedAlgorithms::DES},
        // 2048-bit DH: the 80 object of 260 bytes goes in two chained GENERAL AUTHENTICATE commands.
        Protocol{SecurityInfo::ID_CA_DH_AES_CBC_CMAC_128_OID, 2, 1, SecureMessagingSupportedAlgorithms::AES},
        Protocol{SecurityInfo::ID_CA_DH_3DES_CBC_CBC_OID, 2, 0, SecureMessagingSupportedAlgorithms::DES}),
    [](const auto& protocol) { return nameOf(protocol.param); });

TEST(ChipAuthenticationHandlerTest, WorksAfterPace) {
  ChipSession session;
  PACEHandler(session.cardAccess(), session.reader).doPACE(session.passport.mrzKey());
  ChipAuthenticationHandler handler(DataGroup14(session.read(DataGroupId::DG14)), session.reader);
  handler.doChipAuthentication();
  EXPECT_EQ(session.reader->readDataGroup(DataGroupId::DG1), session.passport.dataGroup(1));
}

TEST(ChipAuthenticationHandlerTest, RefusedCommandsEndInChipAuthenticationFailed) {
  ChipSession session;
  BACHandler(session.reader).performBACAndGetSessionKeys(session.passport.mrzKey());
  DataGroup14 dg14(session.read(DataGroupId::DG14));
  // From now on the chip answers instruction 0x86 with status 0x6A80, and the handler reports this
  // as ChipAuthenticationFailed.
  session.chip->faults().refusedInstructions[0x86] = 0x6A80;
  ChipAuthenticationHandler handler(dg14, session.reader);
  EXPECT_EQ(chipErrorOf([&] { handler.doChipAuthentication(); }), Kind::ChipAuthenticationFailed);
}

TEST(ChipAuthenticationHandlerTest, WithoutKeysItIsNotSupportedAndProtocolsAreGuessedFromKeyOids) {
  TestPassportOptions options;
  // With no chip-authentication option, the passport's DG14 carries no keys for it.
  options.chipAuthentication.reset();
  ChipSession session(options);
  BACHandler(session.reader).performBACAndGetSessionKeys(session.passport.mrzKey());
  ChipAuthenticationHandler handler(DataGroup14(session.read(DataGroupId::DG14)), session.reader);
  EXPECT_FALSE(handler.isChipAuthenticationSupported());
  EXPECT_EQ(chipErrorOf([&] { handler.doChipAuthentication(); }), Kind::NotYetSupported);
  // Without a CA protocol, the handler falls back to the 3DES variant matching the key's agreement
  // type; an unknown OID gives no guess.
  EXPECT_EQ(handler.inferOID(std::string(SecurityInfo::ID_PK_ECDH_OID)), SecurityInfo::ID_CA_ECDH_3DES_CBC_CBC_OID);
  EXPECT_EQ(handler.inferOID(std::string(SecurityInfo::ID_PK_DH_OID)), SecurityInfo::ID_CA_DH_3DES_CBC_CBC_OID);
  EXPECT_EQ(handler.inferOID("1.2.3"), std::nullopt);
}

TEST(ChipAuthenticationHandlerTest, ChunkCutsIntoSegments) {
  struct Case {
    size_t length;
    size_t segmentSize;
    std::vector<size_t> sizes;
  };
  // Splitting 260 bytes by 224, as in the 2048-bit DH case above, gives 224 then 36. An empty
  // input gives no segments, and 5 by 2 leaves a final segment of 1.
  const Case cases[] = {{0, 224, {}}, {67, 224, {67}}, {224, 224, {224}}, {260, 224, {224, 36}}, {5, 2, {2, 2, 1}}};
  for (const Case& c : cases) {
    Bytes data(c.length);
    // Each byte holds its index, so rejoining the segments in the wrong order would fail the
    // comparison.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
    auto segments = ChipAuthenticationHandler::chunk(data, c.segmentSize);
    std::vector<size_t> sizes;
    Bytes joined;
    for (const Bytes& segment : segments) {
      sizes.push_back(segment.size());
      joined.insert(joined.end(), segment.begin(), segment.end());
    }
    EXPECT_EQ(sizes, c.sizes);
    EXPECT_EQ(joined, data);
  }
}

}  // namespace
}  // namespace Quellora
