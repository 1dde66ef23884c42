/*
 * Tests that SimpleASN1DumpParser builds its item tree from the DER structure itself and not from
 * the text lines of the OpenSSL dump. Each item carries the offset, depth, header length, content
 * length, kind and printed value shown on its dump line. The tests check positions and depths,
 * compare every line with OpenSSLUtils::ASN1Parse, make sure text that looks like dump lines
 * inside string values cannot add or replace items, and check that malformed or overly deep input
 * is refused.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "chip/base/OpenSSLError.h"
#include "chip/crypto/OpenSSLUtils.h"
#include "chip/lds/CardAccess.h"
#include "chip/lds/SimpleASN1DumpParser.h"
#include "tests/chip/lds/LdsTestFiles.h"
#include "testing/virtual_chip/Der.h"

namespace Quellora {
namespace {

using testing::Der;

// Uses a fresh parser for each call and returns the root item that the parser owns.
std::unique_ptr<ASN1Item> treeOf(const Bytes& der) { return SimpleASN1DumpParser().parse(der); }

// Passes only if parsing throws OpenSSLError of kind UnableToParseASN1 with this exact message,
// including its double space. If the input is accepted, a failure is recorded, and any other
// exception type escapes and fails the test.
void expectRefused(const Bytes& der) {
  try {
    treeOf(der);
    ADD_FAILURE() << "accepted";
  } catch (const OpenSSLError& e) {
    EXPECT_EQ(e.kind(), OpenSSLError::Kind::UnableToParseASN1);
    EXPECT_EQ(std::string(e.what()), "Unable to parse ASN1  Failed to parse ASN1 Data!");
  }
}

TEST(SimpleASN1DumpParserTest, ItemsCarryPositionsDepthsAndPrintedValues) {
  // Every length here is below 128, so each header is one tag byte plus one short-form length
  // byte, and hl is 2 throughout.
  Bytes der = Der::set({Der::sequence({Der::oid("0.4.0.127.0.7.2.2.3.2.4"), Der::integer(1), Der::integer(13)}),
                        Der::sequence({Der::oid("2.16.840.1.101.3.4.2.1"), Der::tlv(0x05, {})})});
  auto root = treeOf(der);
  EXPECT_EQ(root->pos(), 0);
  EXPECT_EQ(root->depth(), 0);
  EXPECT_EQ(root->headerLen(), 2);
  // The root's length is its content only, the whole encoding minus its 2-byte header.
  EXPECT_EQ(root->length(), static_cast<int64_t>(der.size()) - 2);
  EXPECT_EQ(root->itemType(), "cons");
  EXPECT_EQ(root->type(), "SET");
  EXPECT_EQ(root->value(), "");
  ASSERT_EQ(root->getNumberOfChildren(), 2);

  const ASN1Item* first = root->getChild(0);
  EXPECT_EQ(first->parent(), root.get());
  ASSERT_EQ(first->getNumberOfChildren(), 3);
  const ASN1Item* oid = first->getChild(0);
  // The OID starts at offset 4: the SET header fills bytes 0–1 and the SEQUENCE header fills bytes
  // 2–3, which puts the OID at depth 2.
  EXPECT_EQ(oid->pos(), 4);
  EXPECT_EQ(oid->depth(), 2);
  EXPECT_EQ(oid->headerLen(), 2);
  // The first two arcs 0.4 pack into one byte, and 127 fits in one byte, so each of the 10 content
  // bytes stands for one component.
  EXPECT_EQ(oid->length(), 10);
  EXPECT_EQ(oid->itemType(), "prim");
  EXPECT_EQ(oid->type(), "OBJECT");
  EXPECT_EQ(oid->value(), "0.4.0.127.0.7.2.2.3.2.4");
  // The line follows the asn1parse layout: offset right-aligned in five columns, then d=, hl=, l=
  // padded to four columns, then the type padded to 18 columns and the value after a colon.
  EXPECT_EQ(oid->line(), "    4:d=2  hl=2 l=  10 prim: OBJECT            :0.4.0.127.0.7.2.2.3.2.4");
  EXPECT_EQ(first->getChild(1)->value(), "01");
  // INTEGER values print as uppercase hex, so 13 becomes "0D".
  EXPECT_EQ(first->getChild(2)->value(), "0D");

  const ASN1Item* second = root->getChild(1);
  EXPECT_EQ(second->getChild(0)->value(), "sha256");  // OpenSSL's name for a known identifier
  EXPECT_EQ(second->getChild(1)->type(), "NULL");
  EXPECT_EQ(second->getChild(1)->value(), "");
  // Indices outside the range 0 to count−1 give nullptr and do not throw.
  EXPECT_EQ(root->getChild(2), nullptr);
  EXPECT_EQ(root->getChild(-1), nullptr);
}

// Checks that the item lines match OpenSSL's own dump line for line, over a negative integer,
// zero, binary and printable octet strings, a context tag, a PrintableString and a BIT STRING.
TEST(SimpleASN1DumpParserTest, MatchesOpenSslDumpForOrdinaryStructures) {
  Bytes der = Der::sequence({Der::integer(-129), Der::integer(0), Der::integer(0x1234),
                             Der::octetString({0x00, 0xFF}), Der::octetString(asciiBytes("abc")),
                             Der::tlv(0xA0, Der::integer(2)), Der::tlv(0x13, asciiBytes("UTOPIA")),
                             Der::tlv(0x03, {0x00, 0x01})});
  std::string dump = OpenSSLUtils::ASN1Parse(der);
  auto root = treeOf(der);
  std::string lines;
  // Walks the tree in pre-order, which is the order in which the dump prints its lines.
  std::function<void(const ASN1Item&)> collect = [&](const ASN1Item& item) {
    lines += item.line() + "\n";
    for (int64_t i = 0; i < item.getNumberOfChildren(); ++i) collect(*item.getChild(i));
  };
  collect(*root);
  // Removes trailing spaces from each line, because padding after an empty value may differ. On an
  // all-space line, find_last_not_of gives npos, and npos + 1 wraps to 0, so the line becomes
  // empty.
  auto trimmed = [](std::string text) {
    std::string out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
    return out;
  };
  EXPECT_EQ(trimmed(lines), trimmed(dump));
  // A negative integer prints as a sign plus the hex of its magnitude, so −129 gives "-81".
  EXPECT_EQ(root->getChild(0)->value(), "-81");
  EXPECT_EQ(root->getChild(1)->value(), "00");
  // Octet strings that are not printable carry the [HEX DUMP] marker in their type, and the value
  // is the raw bytes in hex.
  EXPECT_EQ(root->getChild(3)->type(), "OCTET STRING      [HEX DUMP]");
  EXPECT_EQ(root->getChild(3)->value(), "00FF");
  EXPECT_EQ(root->getChild(5)->type(), "cont [ 0 ]");
}

TEST(SimpleASN1DumpParserTest, TextHoldingDumpLinesCannotChangeTheTree) {
  // A string whose content is a line feed and fake dump lines for a PACE info
  // placed at depth 1, and a new root.
  std::string forged =
      "x\n   10:d=1  hl=2 l=  18 cons: SEQUENCE          \n"
      "   12:d=2  hl=2 l=  10 prim: OBJECT            :0.4.0.127.0.7.2.2.4.2.2\n"
      "   24:d=2  hl=2 l=   1 prim: INTEGER           :02\n"
      "   27:d=2  hl=2 l=   1 prim: INTEGER           :0D";
  // The forged text goes inside a UTF8String (tag 0x0C), so its line feeds reach the printed dump
  // unescaped.
  Bytes der = Der::set({Der::sequence({Der::oid("1.2.3.4"), Der::integer(1), Der::tlv(0x0C, asciiBytes(forged))})});

  // The printed dump really carries the forged lines.
  EXPECT_NE(OpenSSLUtils::ASN1Parse(der).find("\n   10:d=1  hl=2 l=  18 cons: SEQUENCE"), std::string::npos);

  auto root = treeOf(der);
  ASSERT_EQ(root->getNumberOfChildren(), 1);
  const ASN1Item* element = root->getChild(0);
  ASSERT_EQ(element->getNumberOfChildren(), 3);
  // The forged lines stay inside a single leaf whose value is the whole string. No SEQUENCE,
  // OBJECT or INTEGER items appear from them.
  EXPECT_EQ(element->getChild(2)->type(), "UTF8STRING");
  EXPECT_EQ(element->getChild(2)->value(), forged);
  EXPECT_EQ(element->getChild(2)->getNumberOfChildren(), 0);

  CardAccess cardAccess(der);
  EXPECT_TRUE(cardAccess.securityInfos().empty());
  EXPECT_EQ(cardAccess.paceInfo(), nullptr);
}

TEST(SimpleASN1DumpParserTest, ForgedRootLineDoesNotReplaceTheRoot) {
  std::string forged = "a\n    0:d=0  hl=2 l=   3 cons: SEQUENCE          \n";
  // Here a PrintableString (tag 0x13) carries a line that claims offset 0 and depth 0 with a
  // length of 3.
  Bytes der = Der::sequence({Der::oid("2.23.136.1.1.5"), Der::tlv(0x13, asciiBytes(forged))});
  auto root = treeOf(der);
  // The root keeps the length of the real outer SEQUENCE and does not take the forged l=3.
  EXPECT_EQ(root->length(), static_cast<int64_t>(der.size()) - 2);
  EXPECT_EQ(root->getNumberOfChildren(), 2);
  EXPECT_EQ(root->getChild(1)->value(), forged);
}

// The inputs are: empty input; a lone tag; a long-form length with no length byte; a declared
// length of 5 with 1 byte present; a trailing byte; two roots; a child longer than its parent; a
// lone leftover byte inside a parent; an indefinite length; a five-byte length for the value 1; a
// high tag number cut short; a zero-length INTEGER; and an OID subidentifier whose continuation
// bit is set with nothing after it.
TEST(SimpleASN1DumpParserTest, MalformedDerIsRefused) {
  Bytes good = Der::sequence({Der::integer(1)});
  Bytes trailing = good;
  trailing.push_back(0x00);
  Bytes twoRoots = testing::Der::join({good, good});
  Bytes childPastParent{0x30, 0x03, 0x02, 0x05, 0x01};
  Bytes childShortOfParent{0x30, 0x04, 0x02, 0x01, 0x01, 0x00};
  Bytes indefinite{0x30, 0x80, 0x02, 0x01, 0x01, 0x00, 0x00};
  Bytes overlongLength{0x04, 0x85, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00};
  Bytes truncatedHighTag{0x1F, 0x81};
  Bytes emptyInteger{0x02, 0x00};
  Bytes badOid{0x06, 0x01, 0x80};
  for (const Bytes& der : {Bytes{}, Bytes{0x30}, Bytes{0x30, 0x81}, Bytes{0x30, 0x05, 0x02}, trailing, twoRoots,
                           childPastParent, childShortOfParent, indefinite, overlongLength, truncatedHighTag,
                           emptyInteger, badOid}) {
    expectRefused(der);
  }
}

// Wrapping a NULL in kMaxDepth SEQUENCEs puts the NULL at depth kMaxDepth, which is accepted. One
// more wrap puts it at kMaxDepth + 1, which is refused.
TEST(SimpleASN1DumpParserTest, NestingDepthIsBounded) {
  Bytes deep = Der::tlv(0x05, {});
  for (int i = 0; i < SimpleASN1DumpParser::kMaxDepth; ++i) deep = Der::sequence({deep});
  EXPECT_NO_THROW(treeOf(deep));
  expectRefused(Der::sequence({deep}));
}

TEST(SimpleASN1DumpParserTest, DebugDescriptionListsEveryItem) {
  auto root = treeOf(Der::sequence({Der::integer(1)}));
  // There is one line per item in pre-order. The SEQUENCE has an empty value, so its line ends
  // with "SEQUENCE " right before the newline.
  EXPECT_EQ(root->debugDescription(), "pos:0, d=0, hl=2, l=3: cons: SEQUENCE \npos:2, d=1, hl=2, l=1: prim: INTEGER 01\n");
}

}  // namespace
}  // namespace Quellora
