/*
 * Tests OpenSSLUtils::ASN1Parse, which returns an indented text dump of DER data and throws
 * OpenSSLError of kind UnableToParseASN1 when the data cannot be parsed. parseFailure turns the
 * thrown error into its reason, checking the kind on the way, and returns "parsed" if nothing is
 * thrown.
 */
#include <gtest/gtest.h>

#include "chip/base/ChipLogger.h"
#include "chip/crypto/ByteUtils.h"
#include "chip/crypto/OpenSSLUtils.h"
#include "testing/support/LogCapture.h"
#include "testing/support/DocumentPKI.h"

namespace Quellora {
namespace {

std::string parseFailure(const Bytes& data) {
  try {
    OpenSSLUtils::ASN1Parse(data);
  } catch (const OpenSSLError& error) {
    EXPECT_EQ(error.kind(), OpenSSLError::Kind::UnableToParseASN1);
    return error.reason();
  }
  return "parsed";
}

TEST(Asn1ParseTest, DumpOfAnLdsSecurityObject) {
  Bytes lds = testing::ldsSecurityObject("2.16.840.1.101.3.4.2.1",
                                         {{1, hexRepToBin("00112233445566778899AABBCCDDEEFF")}, {14, Bytes(4, 0xFE)}});
  // Each line gives offset, depth d, header length hl, content length l and the element. The outer
  // sequence spans 2 + 52 = 54 bytes, the hash algorithm shows by name, and the group numbers 1
  // and 14 print as hex 01 and 0E.
  EXPECT_EQ(OpenSSLUtils::ASN1Parse(lds),
            "    0:d=0  hl=2 l=  52 cons: SEQUENCE          \n"
            "    2:d=1  hl=2 l=   1 prim: INTEGER           :00\n"
            "    5:d=1  hl=2 l=  11 cons: SEQUENCE          \n"
            "    7:d=2  hl=2 l=   9 prim: OBJECT            :sha256\n"
            "   18:d=1  hl=2 l=  34 cons: SEQUENCE          \n"
            "   20:d=2  hl=2 l=  21 cons: SEQUENCE          \n"
            "   22:d=3  hl=2 l=   1 prim: INTEGER           :01\n"
            "   25:d=3  hl=2 l=  16 prim: OCTET STRING      [HEX DUMP]:00112233445566778899AABBCCDDEEFF\n"
            "   43:d=2  hl=2 l=   9 cons: SEQUENCE          \n"
            "   45:d=3  hl=2 l=   1 prim: INTEGER           :0E\n"
            "   48:d=3  hl=2 l=   4 prim: OCTET STRING      [HEX DUMP]:FEFEFEFE\n");
}

TEST(Asn1ParseTest, UnknownObjectsAsDottedNumbers) {
  // An identifier with no name in OpenSSL's table is printed as its dotted numbers.
  EXPECT_EQ(OpenSSLUtils::ASN1Parse(OpenSSLUtils::asn1EncodeOID("0.4.0.127.0.7.2.2.3.2.4")),
            "    0:d=0  hl=2 l=  10 prim: OBJECT            :0.4.0.127.0.7.2.2.3.2.4\n");
}

TEST(Asn1ParseTest, ElementLongerThanItsInputFailsWithOpenSslsErrorsLoggedOnce) {
  testing::LogCapture capture;
  // The outer header announces 0x10 = 16 content bytes while only three follow.
  std::string reason = parseFailure({0x30, 0x10, 0x02, 0x01, 0x00});
  EXPECT_EQ(reason.rfind("Failed to parse ASN1 Data - ", 0), 0u);
  EXPECT_GT(reason.size(), std::string("Failed to parse ASN1 Data - ").size());
  // The failure writes exactly one line in the openSSL category.
  EXPECT_EQ(capture.messages(ChipLogger::openSSL().category()).size(), 1u);
  // The error queue is left empty, so a later call does not report this failure.
  EXPECT_EQ(OpenSSLUtils::getOpenSSLError(), "");
}

}  // namespace
}  // namespace Quellora
