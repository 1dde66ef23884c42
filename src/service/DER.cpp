/*
 * Encodes ASN.1 values in DER. Each encoder builds content octets and passes them to encodeTag,
 * which adds the one-octet tag and the length from encodeLength. Object identifiers are parsed by
 * parseArcs and packed by appendBase128, and integers are written in their minimal positive form.
 * No state is kept between calls.
 */
#include "service/DER.h"

#include <charconv>
#include <vector>

#include "service/ASN1Error.h"
#include "service/ASN1Tag.h"

namespace Quellora {

namespace {
// Base-128 groups, most significant first, top bit set on all but the last.
void appendBase128(Bytes& out, uint64_t value) {
  // Ten groups of seven bits cover all 64 bits.
  uint8_t groups[10];
  size_t count = 0;
  // do-while so zero still yields one group. Example: 300 splits into 0x2C and 0x02 and is written
  // 0x82 0x2C.
  do {
    groups[count++] = static_cast<uint8_t>(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (count > 1) out.push_back(groups[--count] | 0x80);
  out.push_back(groups[0]);
}

// Splits on dots; each piece must be a non-empty run of decimal digits that fits in uint32_t, so
// an empty arc, a trailing dot or a sign throws invalidOID.
std::vector<uint32_t> parseArcs(std::string_view oid) {
  std::vector<uint32_t> arcs;
  size_t start = 0;
  // <= so the text after the last dot is parsed too; an empty string gives one empty piece and
  // throws.
  while (start <= oid.size()) {
    const size_t dot = std::min(oid.find('.', start), oid.size());
    const std::string_view arcText = oid.substr(start, dot - start);
    uint32_t arc = 0;
    const auto [end, error] = std::from_chars(arcText.data(), arcText.data() + arcText.size(), arc);
    if (arcText.empty() || error != std::errc() || end != arcText.data() + arcText.size()) {
      throw ASN1Error(ASN1Error::Kind::invalidOID);
    }
    arcs.push_back(arc);
    start = dot + 1;
  }
  return arcs;
}
}  // namespace

Bytes DER::encodeLength(size_t length) {
  // Short form for 0 to 127; otherwise 0x80 plus the octet count, then the big-endian octets.
  // Example: 300 gives 0x82 0x01 0x2C.
  if (length < 0x80) return {static_cast<uint8_t>(length)};
  // A size_t needs at most 8 length octets, far below the 126 the long form allows.
  Bytes octets;
  for (size_t rest = length; rest != 0; rest >>= 8) octets.insert(octets.begin(), static_cast<uint8_t>(rest));
  octets.insert(octets.begin(), static_cast<uint8_t>(0x80 | octets.size()));
  return octets;
}

Bytes DER::encodeTag(uint8_t tag, const Bytes& content) {
  Bytes out{tag};
  const Bytes length = encodeLength(content.size());
  out.reserve(1 + length.size() + content.size());
  out.insert(out.end(), length.begin(), length.end());
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

Bytes DER::encodeSequence(const Bytes& contents) { return encodeTag(ASN1Tag::sequence, contents); }

Bytes DER::encodeSet(const Bytes& contents) { return encodeTag(ASN1Tag::set, contents); }

Bytes DER::encodeInteger(uint32_t value) {
  Bytes content;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const auto octet = static_cast<uint8_t>(value >> shift);
    if (!content.empty() || octet != 0) content.push_back(octet);
  }
  // Leading zero octets are skipped, then 0x00 is added for zero or a set top bit. Example: 0x80
  // gives 02 02 00 80; 0 gives 02 01 00.
  if (content.empty() || content.front() >= 0x80) content.insert(content.begin(), 0x00);
  return encodeTag(ASN1Tag::integer, content);
}

Bytes DER::encodeObjectIdentifier(std::string_view oid) {
  const std::vector<uint32_t> arcs = parseArcs(oid);
  // The first two arcs share one subidentifier: 0 or 1 then below 40, or 2 then anything.
  if (arcs.size() < 2 || arcs[0] > 2 || (arcs[0] < 2 && arcs[1] >= 40)) {
    throw ASN1Error(ASN1Error::Kind::invalidOID);
  }
  Bytes content;
  // Widened to 64 bits so 2 followed by a large second arc cannot overflow. Example: 1.2.840 gives
  // 42, then 840 as 0x86 0x48.
  appendBase128(content, uint64_t{arcs[0]} * 40 + arcs[1]);
  for (size_t i = 2; i < arcs.size(); ++i) appendBase128(content, arcs[i]);
  return encodeTag(ASN1Tag::objectID, content);
}

Bytes DER::encodeUtf8String(const Bytes& utf8) { return encodeTag(ASN1Tag::utf8String, utf8); }

Bytes DER::encodePrintableString(const Bytes& ascii) { return encodeTag(ASN1Tag::printableString, ascii); }

Bytes DER::encodeNull() { return encodeTag(ASN1Tag::null, {}); }

Bytes DER::encodeBitString(const Bytes& octets) {
  Bytes content{0x00};  // no unused bits in the last octet
  content.insert(content.end(), octets.begin(), octets.end());
  return encodeTag(ASN1Tag::bitString, content);
}

}  // namespace Quellora
