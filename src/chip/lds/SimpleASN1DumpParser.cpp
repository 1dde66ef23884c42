/*
 * Turns DER bytes into an ASN1Item tree named and valued the way OpenSSL's ASN.1 dump prints them.
 * parse reads the root with parseElement, which reads a header with readHeader and either prints a
 * primitive's value or recurses into a constructed element's children, each bounded by its
 * parent's end. Every item keeps its absolute offset, header length and content length, so callers
 * can cut the raw DER back out of the input. Any malformed input ends in the same
 * UnableToParseASN1 error from fail.
 */
#include "chip/lds/SimpleASN1DumpParser.h"

#include <openssl/asn1.h>
#include <openssl/objects.h>

#include <cstdio>
#include <string>

#include "chip/base/OpenSSLError.h"
#include "chip/crypto/ByteUtils.h"
#include "chip/crypto/OpenSslHandles.h"

namespace Quellora {

namespace {

[[noreturn]] void fail() { throw OpenSSLError(OpenSSLError::Kind::UnableToParseASN1, "Failed to parse ASN1 Data"); }

struct Header {
  int tagClass = 0;  // bits 8-7 of the first byte
  bool constructed = false;
  uint64_t number = 0;
  size_t headerLen = 0;
  size_t length = 0;
};

// Tag and definite length at `at`; the content must lie within `end`.
Header readHeader(ByteView data, size_t at, size_t end) {
  Header header;
  size_t p = at;
  // Each read is checked against end first, so a truncated header fails instead of reading past
  // the data.
  if (p >= end) fail();
  uint8_t first = data[p++];
  header.tagClass = first & 0xC0;
  header.constructed = (first & 0x20) != 0;
  header.number = first & 0x1F;
  // High tag number form: base-128 bytes follow, each with bit 8 set except the last; more than
  // four bytes is rejected.
  if (header.number == 0x1F) {
    header.number = 0;
    for (int count = 0;; ++count) {
      if (p >= end || count == 4) fail();
      uint8_t b = data[p++];
      header.number = header.number << 7 | (b & 0x7F);
      if (!(b & 0x80)) break;
    }
  }
  if (p >= end) fail();
  uint8_t lengthByte = data[p++];
  // Example: 30 82 01 00 is a constructed universal 16 with two length bytes, length 256 and
  // headerLen 4.
  if (lengthByte < 0x80) {
    header.length = lengthByte;
  } else {
    size_t count = lengthByte & 0x7F;
    if (count == 0 || count > 4 || count > end - p) fail();  // indefinite or over-long
    for (size_t i = 0; i < count; ++i) header.length = header.length << 8 | data[p++];
  }
  // The content must fit before end as well, so a child cannot overrun its parent.
  if (header.length > end - p) fail();
  header.headerLen = p - at;
  return header;
}

std::string typeName(const Header& header) {
  char text[40];
  int number = static_cast<int>(header.number);
  // tagClass holds the masked top two bits, which are exactly the values of the V_ASN1_* class
  // constants.
  if (header.tagClass == V_ASN1_PRIVATE) {
    std::snprintf(text, sizeof text, "priv [ %d ]", number);
  } else if (header.tagClass == V_ASN1_CONTEXT_SPECIFIC) {
    std::snprintf(text, sizeof text, "cont [ %d ]", number);
  } else if (header.tagClass == V_ASN1_APPLICATION) {
    std::snprintf(text, sizeof text, "appl [ %d ]", number);
  } else if (header.number > 30) {
    std::snprintf(text, sizeof text, "<ASN1 %d>", number);
  } else {
    return ASN1_tag2str(number);
  }
  return text;
}

std::string objectText(ByteView element) {
  const unsigned char* p = element.data();
  // d2i_ASN1_OBJECT needs the tag and length, so the whole element is decoded, not only its
  // content.
  openssl::Asn1Object object(d2i_ASN1_OBJECT(nullptr, &p, static_cast<long>(element.size())));
  if (!object) fail();
  char text[256];
  // With no_name 0 OpenSSL prints a known name where it has one, otherwise the dotted form.
  int written = OBJ_obj2txt(text, sizeof text, object.get(), 0);
  // A return of 256 or more means the text was cut, so it fails rather than give a shortened OID.
  if (written <= 0 || written >= static_cast<int>(sizeof text)) fail();
  return text;
}

// Magnitude in hex digits, "-" first for a negative number, "00" for zero.
std::string integerText(ByteView content) {
  if (content.empty()) fail();
  // Two's complement: a negative value is inverted and 1 is added from the last byte with carry.
  // Example: FF 38 inverts to 00 C7, becomes 00 C8, drops the leading zero and prints as "-" and
  // the digits of C8.
  bool negative = content[0] & 0x80;
  Bytes magnitude(content.begin(), content.end());
  if (negative) {
    for (auto& b : magnitude) b = static_cast<uint8_t>(~b);
    for (size_t i = magnitude.size(); i-- > 0;) {
      if (++magnitude[i] != 0) break;
    }
  }
  size_t skip = 0;
  while (skip < magnitude.size() && magnitude[skip] == 0) ++skip;
  std::string digits = skip == magnitude.size() ? "00" : binToHexRep(ByteView(magnitude).subspan(skip));
  return (negative ? "-" : "") + digits;
}

bool printable(ByteView content) {
  for (uint8_t c : content) {
    // Printable means ASCII from space to tilde, plus tab, CR and LF.
    if ((c < ' ' && c != '\n' && c != '\r' && c != '\t') || c > '~') return false;
  }
  return true;
}

bool isTextType(uint64_t number) {
  switch (number) {
    case V_ASN1_PRINTABLESTRING:
    case V_ASN1_T61STRING:
    case V_ASN1_IA5STRING:
    case V_ASN1_VISIBLESTRING:
    case V_ASN1_NUMERICSTRING:
    case V_ASN1_UTF8STRING:
    case V_ASN1_UTCTIME:
    case V_ASN1_GENERALIZEDTIME: return true;
    default: return false;
  }
}

// Type name and value of a primitive element as the dump prints them.
std::pair<std::string, std::string> primitive(const Header& header, ByteView element) {
  std::string type = typeName(header);
  // Context, application and private primitives get their type name but no value.
  if (header.tagClass != V_ASN1_UNIVERSAL) return {type, ""};
  ByteView content = element.subspan(header.headerLen);
  auto asText = [&] { return std::string(content.begin(), content.end()); };
  switch (header.number) {
    case V_ASN1_OBJECT: return {type, objectText(element)};
    case V_ASN1_INTEGER:
    case V_ASN1_ENUMERATED: return {type, integerText(content)};
    case V_ASN1_BOOLEAN:
      if (content.size() != 1) fail();
      return {type, std::to_string(content[0])};
    case V_ASN1_OCTET_STRING:
      if (content.empty()) return {type, ""};
      if (printable(content)) return {type, asText()};
      // The suffix changes the type string, which is why SOD matches OCTET STRING by prefix.
      return {type + "      [HEX DUMP]", binToHexRep(content)};
    default: return {type, isTextType(header.number) ? asText() : ""};
  }
}

std::unique_ptr<ASN1Item> parseElement(ByteView data, size_t at, size_t end, int depth) {
  // The depth limit stops deeply nested input before it exhausts the stack.
  if (depth > SimpleASN1DumpParser::kMaxDepth) fail();
  Header header = readHeader(data, at, end);
  ByteView element = data.subspan(at, header.headerLen + header.length);
  auto pos = static_cast<int64_t>(at);
  auto headerLen = static_cast<int64_t>(header.headerLen);
  auto length = static_cast<int64_t>(header.length);
  if (!header.constructed) {
    auto [type, value] = primitive(header, element);
    return std::make_unique<ASN1Item>(pos, depth, headerLen, length, "prim", type, value);
  }
  auto item = std::make_unique<ASN1Item>(pos, depth, headerLen, length, "cons", typeName(header), "");
  size_t contentEnd = at + header.headerLen + header.length;
  // Every child advances by at least its header, so the loop ends; a child reaching beyond
  // contentEnd fails in readHeader.
  for (size_t child = at + header.headerLen; child < contentEnd;) {
    auto next = parseElement(data, child, contentEnd, depth + 1);
    child += static_cast<size_t>(next->headerLen() + next->length());
    item->addChild(std::move(next));
  }
  return item;
}

}  // namespace

std::unique_ptr<ASN1Item> SimpleASN1DumpParser::parse(ByteView data) const {
  auto root = parseElement(data, 0, data.size(), 0);
  // The root must span the whole input, so trailing bytes are rejected; empty input already fails
  // in readHeader.
  if (static_cast<size_t>(root->headerLen() + root->length()) != data.size()) fail();
  return root;
}

}  // namespace Quellora
