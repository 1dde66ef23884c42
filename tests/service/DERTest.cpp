/*
 * Checks the DER encoders against fixed byte strings and against OpenSSL's own readers and
 * writers. The values covered are lengths, integers, object identifiers, strings, null, bit
 * strings, sequences, sets and generic tagged elements. Where both exist, the free DER:: functions
 * and the ASN1Encodable value types are checked against the same bytes. Failures are seen as
 * ASN1Error kinds, caught through failureOf, so a test can say which kind an invalid value raises.
 * The last tests pin the raw values of ASN1TagClass and the equality, hashing and what() text of
 * ASN1Error.
 */
#include <gtest/gtest.h>

#include <openssl/asn1.h>
#include <openssl/objects.h>

#include <cstdint>
#include <limits>
#include <unordered_set>

#include "service/ASN1.h"
#include "service/ASN1Error.h"
#include "service/ASNSequence.h"
#include "service/ASNSet.h"
#include "service/BitString.h"
#include "service/DER.h"
#include "service/Integer.h"
#include "service/Null.h"
#include "service/ObjectIdentifier.h"
#include "service/PrintableString.h"
#include "service/RSAOID.h"
#include "service/UTF8String.h"
#include "service/X509NameOID.h"
#include "ServiceTestSupport.h"

using namespace Quellora;
using Quellora::testing::concat;
using Quellora::testing::fromHex;

namespace {
// Runs encode() expecting it to throw and returns the thrown kind. If encode() returns normally,
// the test is marked failed and csrGenerationFailed comes back. No caller of failureOf compares
// against that kind, so its EXPECT_EQ fails as well.
ASN1Error::Kind failureOf(const ASN1Encodable& value) {
  try {
    value.encode();
  } catch (const ASN1Error& error) {
    return error.kind();
  }
  ADD_FAILURE() << "encode() did not fail";
  return ASN1Error::Kind::csrGenerationFailed;
}
}  // namespace

TEST(DERLength, EdgeLengthsInShortAndLongForm) {
  // Up to 127 a length fits in one octet. From 128 the first octet is 0x80 plus the count of
  // big-endian length octets that follow. For example, 200 becomes 81 C8, 256 needs two octets (82
  // 01 00), and the size_t maximum on a 64-bit platform takes eight, 88 then eight FF.
  const struct {
    size_t length;
    const char* octets;
  } rows[] = {
      {0, "00"},         {1, "01"},         {127, "7F"},         {128, "81 80"},
      {200, "81 C8"},    {255, "81 FF"},    {256, "82 01 00"},   {65535, "82 FF FF"},
      {65536, "83 01 00 00"},               {16777216, "84 01 00 00 00"},
      {std::numeric_limits<size_t>::max(), "88 FF FF FF FF FF FF FF FF"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.length);
    EXPECT_EQ(DER::encodeLength(row.length), fromHex(row.octets));
  }
}

// Whole elements of the edge lengths read back by OpenSSL's own TLV reader.
TEST(DERLength, ElementsOfEdgeLengthsParseWithOpenSSL) {
  // Each pair straddles a point where the header grows: 127/128 moves to the long form, 255/256 to
  // two length octets, and 65535/65536 to three.
  for (size_t length : {0u, 127u, 128u, 255u, 256u, 65535u, 65536u}) {
    SCOPED_TRACE(length);
    const Bytes contents(length, 0x41);
    // Both constructed and primitive tags must produce the same length header; only the tag octet
    // differs.
    for (const Bytes& element : {DER::encodeSequence(contents), DER::encodeUtf8String(contents)}) {
      const unsigned char* cursor = element.data();
      long parsedLength = 0;
      int tag = 0;
      int tagClass = 0;
      // ASN1_get_object moves the cursor past the header and reports the content length. Only bit
      // 0x80 of its result marks an error; other bits, such as the constructed flag set for the
      // sequence, vary by tag, so just that bit is checked.
      const int result = ASN1_get_object(&cursor, &parsedLength, &tag, &tagClass, static_cast<long>(element.size()));
      ASSERT_EQ(result & 0x80, 0) << "OpenSSL rejected the header";
      EXPECT_EQ(static_cast<size_t>(parsedLength), length);
      // Header octets plus content must account for the whole element, so nothing trails the
      // encoded contents.
      EXPECT_EQ(static_cast<size_t>(cursor - element.data()) + length, element.size());
      // One tag octet, the length header, then the contents.
      EXPECT_EQ(element.size(), 1 + DER::encodeLength(length).size() + length);
    }
    // A bit string holds one more octet than it is given.
    EXPECT_EQ(DER::encodeBitString(contents), concat(concat({0x03}, DER::encodeLength(length + 1)), concat({0x00}, contents)));
  }
}

// Integers are two's complement, so a value whose top bit is set gains a leading 00. For example,
// 128 becomes 02 02 00 80, 0x80000000 takes five content octets, and 0 still needs one 00 octet.
TEST(DERInteger, KnownEncodingsAndOpenSSLAgreement) {
  const struct {
    uint32_t value;
    const char* der;
  } rows[] = {
      {0, "02 01 00"},          {127, "02 01 7F"},           {128, "02 02 00 80"},
      {255, "02 02 00 FF"},     {256, "02 02 01 00"},        {65535, "02 03 00 FF FF"},
      {0x7FFFFFFF, "02 04 7F FF FF FF"},                     {0x80000000, "02 05 00 80 00 00 00"},
      {4294967295, "02 05 00 FF FF FF FF"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.value);
    EXPECT_EQ(DER::encodeInteger(row.value), fromHex(row.der));
    EXPECT_EQ(Integer(row.value).encode(), fromHex(row.der));

    // OpenSSL builds a reference encoding of the same unsigned value; ASN1_INTEGER_set_uint64
    // returns 1 on success.
    ASN1_INTEGER* reference = ASN1_INTEGER_new();
    ASSERT_EQ(ASN1_INTEGER_set_uint64(reference, row.value), 1);
    unsigned char* out = nullptr;
    // With *out null, i2d_ASN1_INTEGER allocates the buffer and returns its length, so it is
    // released with OPENSSL_free after the comparison.
    const int length = i2d_ASN1_INTEGER(reference, &out);
    EXPECT_EQ(Bytes(out, out + length), fromHex(row.der));
    OPENSSL_free(out);
    ASN1_INTEGER_free(reference);
  }
}

TEST(DERObjectIdentifier, KnownEncodings) {
  EXPECT_EQ(DER::encodeObjectIdentifier(RSAOID::sha256WithRSA), fromHex("06 09 2A 86 48 86 F7 0D 01 01 0B"));
  EXPECT_EQ(DER::encodeObjectIdentifier(RSAOID::encryption), fromHex("06 09 2A 86 48 86 F7 0D 01 01 01"));
  EXPECT_EQ(DER::encodeObjectIdentifier(X509NameOID::countryName), fromHex("06 03 55 04 06"));
  EXPECT_EQ(ObjectIdentifier("2.5.4.3").encode(), fromHex("06 03 55 04 03"));
}

TEST(DERObjectIdentifier, AgreesWithOpenSSLIncludingLargeArcs) {
  // The list covers the largest second arcs allowed under 0 and 1, and second arcs under 2 whose
  // combined first value (80 plus the arc) exceeds 127. It also covers arcs at the base-128
  // boundaries 127/128 and 16383/16384, and the 32-bit maximum.
  for (const char* oid : {"1.2.840.113549.1.1.11", "2.5.4.6", "2.5.4.8", "2.5.4.7", "2.5.4.10", "2.5.4.11", "2.5.4.3",
                          "0.0", "0.39", "1.39.0", "2.0", "2.175", "2.176", "2.999.3", "1.3.6.1.4.1.311.21.20",
                          "1.2.127.128.16383.16384.4294967295"}) {
    SCOPED_TRACE(oid);
    // With its second argument 1, OBJ_txt2obj takes only the numeric dotted form, never a short or
    // long name.
    ASN1_OBJECT* reference = OBJ_txt2obj(oid, 1);
    ASSERT_NE(reference, nullptr);
    unsigned char* out = nullptr;
    const int length = i2d_ASN1_OBJECT(reference, &out);
    EXPECT_EQ(DER::encodeObjectIdentifier(oid), Bytes(out, out + length));
    OPENSSL_free(out);
    ASN1_OBJECT_free(reference);
  }
}

// A malformed identifier is refused rather than encoded as some other identifier.
TEST(DERObjectIdentifier, MalformedIdentifiersFail) {
  // Covers empty text, a single arc, non-digits, empty arcs, signs and spaces, and an arc one past
  // the 32-bit maximum. It also covers a first arc above 2 and a second arc of 40 under first arcs
  // 0 and 1.
  for (const char* oid : {"", "1", "abc", "1.2.x.3", "1..2", ".1.2", "1.2.", "1.2.-3", "1.2.+3", "1.2. 3",
                          "1.2.4294967296", "3.1", "0.40", "1.40"}) {
    SCOPED_TRACE(oid);
    try {
      DER::encodeObjectIdentifier(oid);
      ADD_FAILURE() << "encoded";
    } catch (const ASN1Error& error) {
      EXPECT_EQ(error.kind(), ASN1Error::Kind::invalidOID);
    }
    // The value type accepts the text when constructed outside failureOf; the failure only appears
    // when encode() runs.
    EXPECT_EQ(failureOf(ObjectIdentifier(oid)), ASN1Error::Kind::invalidOID);
  }
}

TEST(DERStrings, PrintableAndUTF8) {
  // PrintableString uses tag 0x13 and UTF8String 0x0C; the content octets are the string's bytes
  // unchanged.
  EXPECT_EQ(PrintableString("US").encode(), fromHex("13 02 55 53"));
  EXPECT_EQ(UTF8String("US").encode(), fromHex("0C 02 55 53"));
  EXPECT_EQ(UTF8String("\xC3\xA9").encode(), fromHex("0C 02 C3 A9"));  // e with acute accent
  EXPECT_EQ(UTF8String("").encode(), fromHex("0C 00"));
  // Only ASCII is checked, not the narrower PrintableString repertoire.
  EXPECT_EQ(PrintableString("a@_").encode(), fromHex("13 03 61 40 5F"));
  // Valid UTF-8 outside ASCII is still refused for PrintableString, whether alone or after ASCII
  // letters.
  EXPECT_EQ(failureOf(PrintableString("\xC3\xA9")), ASN1Error::Kind::encodingFailed);
  EXPECT_EQ(failureOf(PrintableString("caf\xC3\xA9")), ASN1Error::Kind::encodingFailed);
  // Bytes that are not UTF-8: a lone lead byte, an overlong slash, a surrogate, a stray continuation byte.
  for (const char* bad : {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "a\x80"}) {
    // Each is refused with encodingFailed, the same kind as a non-ASCII PrintableString.
    EXPECT_EQ(failureOf(UTF8String(bad)), ASN1Error::Kind::encodingFailed);
  }
}

TEST(DERSimpleValues, NullAndBitStrings) {
  EXPECT_EQ(DER::encodeNull(), fromHex("05 00"));
  EXPECT_EQ(Null().encode(), fromHex("05 00"));
  // A bit string always starts with a 00 octet for unused bits, so even empty contents give one
  // content octet.
  EXPECT_EQ(BitString({}).encode(), fromHex("03 01 00"));
  EXPECT_EQ(BitString(fromHex("30 01")).encode(), fromHex("03 03 00 30 01"));
  EXPECT_EQ(BitString(fromHex("05 FF")).encode(), fromHex("03 03 00 05 FF"));
}

TEST(DERConstructed, SequencesAndSets) {
  EXPECT_EQ(ASNSequence({}).encode(), fromHex("30 00"));
  EXPECT_EQ(ASNSet({}).encode(), fromHex("31 00"));
  const auto attribute = std::make_shared<ASNSequence>(std::vector<ASN1Element>{
      std::make_shared<ObjectIdentifier>(std::string(X509NameOID::countryName)),
      std::make_shared<PrintableString>("US")});
  // The inner sequence holds 06 03 55 04 06 (5 octets) and 13 02 55 53 (4), giving 30 09. Its 11
  // octets then give the set header 31 0B.
  EXPECT_EQ(ASNSet({attribute}).encode(), fromHex("31 0B 30 09 06 03 55 04 06 13 02 55 53"));
  // Elements keep their order; a set is not sorted.
  const ASNSet unsorted({std::make_shared<Integer>(2), std::make_shared<Integer>(1)});
  EXPECT_EQ(unsorted.encode(), fromHex("31 06 02 01 02 02 01 01"));
  // A long element list takes the long length form.
  std::vector<ASN1Element> nulls(100, std::make_shared<Null>());
  // 100 NULLs of 2 octets each make 200 content octets. That is above 127, so the header is 30 81
  // C8 and the total is 1 + 2 + 200 = 203.
  const Bytes encoded = ASNSequence(nulls).encode();
  ASSERT_EQ(encoded.size(), 203u);
  EXPECT_EQ(Bytes(encoded.begin(), encoded.begin() + 5), fromHex("30 81 C8 05 00"));
}

TEST(DERConstructed, AFailingElementFailsTheWhole) {
  // The first element encodes; the second element's kind reaches the caller unchanged, and
  // likewise through a set nesting a sequence.
  const ASNSequence sequence({std::make_shared<Integer>(1), std::make_shared<ObjectIdentifier>("1")});
  EXPECT_EQ(failureOf(sequence), ASN1Error::Kind::invalidOID);
  const ASNSet nested({std::make_shared<ASNSequence>(std::vector<ASN1Element>{std::make_shared<PrintableString>("\xC3\xA9")})});
  EXPECT_EQ(failureOf(nested), ASN1Error::Kind::encodingFailed);
}

TEST(DERGenericElement, IdentifierFromClassConstructionAndTagNumber) {
  // The identifier octet is the class bits, plus 0x20 when constructed, plus the tag number.
  // Context-specific constructed 0 gives A0, application primitive 5 gives 45, private-use
  // constructed 1 gives E1, and universal primitive 2 gives 02.
  EXPECT_EQ(ASN1(ASN1TagClass::contextSpecific, 0, true, {}).encode(), fromHex("A0 00"));
  EXPECT_EQ(ASN1(ASN1TagClass::application, 5, false, fromHex("01")).encode(), fromHex("45 01 01"));
  EXPECT_EQ(ASN1(ASN1TagClass::privateUse, 1, true, {}).encode(), fromHex("E1 00"));
  EXPECT_EQ(ASN1(ASN1TagClass::universal, 2, false, fromHex("05")).encode(), fromHex("02 01 05"));
  // The data-only form is a SEQUENCE around finished contents.
  const ASN1 sequence(fromHex("02 01 00"));
  EXPECT_EQ(sequence.tagClass, ASN1TagClass::universal);
  EXPECT_TRUE(sequence.constructed);
  EXPECT_EQ(sequence.encode(), fromHex("30 03 02 01 00"));
  // 300 content octets need the header 30 82 01 2C, 4 octets, so the total is 304.
  EXPECT_EQ(ASN1(Bytes(300, 0)).encode().size(), 304u);
}

TEST(ASN1TagClassValues, RawValues) {
  EXPECT_EQ(rawValue(ASN1TagClass::universal), 0x00);
  EXPECT_EQ(rawValue(ASN1TagClass::application), 0x40);
  EXPECT_EQ(rawValue(ASN1TagClass::contextSpecific), 0x80);
  EXPECT_EQ(rawValue(ASN1TagClass::privateUse), 0xC0);
  EXPECT_EQ(fromRawValue<ASN1TagClass>(int64_t{0x80}), ASN1TagClass::contextSpecific);
  EXPECT_EQ(fromRawValue<ASN1TagClass>(int64_t{0x00}), ASN1TagClass::universal);
  // Only the four exact class values map back. 0x140 checks that a value is not truncated to its
  // low byte (0x40) before mapping.
  for (int64_t bad : {0x20, 0x81, 0xFF, -1, 0x140}) EXPECT_FALSE(fromRawValue<ASN1TagClass>(bad)) << bad;
}

TEST(ASN1ErrorValues, ComparesAndHashesByCaseWithCaseNameText) {
  const ASN1Error a(ASN1Error::Kind::invalidOID);
  EXPECT_EQ(a, ASN1Error(ASN1Error::Kind::invalidOID));
  EXPECT_FALSE(a == ASN1Error(ASN1Error::Kind::invalidLength));
  EXPECT_STREQ(a.what(), "invalidOID");
  EXPECT_STREQ(ASN1Error(ASN1Error::Kind::csrGenerationFailed).what(), "csrGenerationFailed");
  // Equal kinds hash and compare alike, so the two invalidOID errors merge and the set holds 2.
  std::unordered_set<ASN1Error> set{a, ASN1Error(ASN1Error::Kind::invalidOID), ASN1Error(ASN1Error::Kind::invalidData)};
  EXPECT_EQ(set.size(), 2u);
  // what() gives the kind's name even through a reference to the base Error.
  const Error& base = a;
  EXPECT_STREQ(base.what(), "invalidOID");
}
