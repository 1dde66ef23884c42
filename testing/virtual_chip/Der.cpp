/*
 * Encodes object identifiers, integers and tagged values in DER; all tagging goes through
 * Tlv::encode, so every builder shares one length encoding.
 */
#include "testing/virtual_chip/Der.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "testing/virtual_chip/Tlv.h"

namespace Quellora::testing {
namespace {

// Writes value in base 128, most significant group first, with the high bit set on every group but
// the last; 840 becomes 86 48.
void appendBase128(Bytes& out, uint64_t value) {
  Bytes groups{static_cast<uint8_t>(value & 0x7F)};
  for (value >>= 7; value > 0; value >>= 7) groups.insert(groups.begin(), static_cast<uint8_t>(0x80 | (value & 0x7F)));
  out.insert(out.end(), groups.begin(), groups.end());
}

}  // namespace

Bytes Der::oidContent(std::string_view dotted) {
  std::vector<uint64_t> arcs;
  std::string text(dotted);
  size_t start = 0;
  while (start <= text.size()) {
    size_t dot = text.find('.', start);
    std::string arc = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    // An empty arc is refused, whether it comes from a leading, trailing or doubled dot or from an
    // empty string; std::stoull throws on an arc that is no number.
    if (arc.empty()) throw std::invalid_argument("bad object identifier " + text);
    arcs.push_back(std::stoull(arc));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  if (arcs.size() < 2) throw std::invalid_argument("bad object identifier " + text);
  Bytes out;
  // The first two arcs share one value, 40 times the first plus the second, so 1.2.840 gives 2A 86
  // 48.
  appendBase128(out, arcs[0] * 40 + arcs[1]);
  for (size_t i = 2; i < arcs.size(); ++i) appendBase128(out, arcs[i]);
  return out;
}

Bytes Der::integer(int64_t value) {
  Bytes content;
  uint64_t v = static_cast<uint64_t>(value);
  for (int i = 0; i < 8; ++i) content.insert(content.begin(), static_cast<uint8_t>(v >> (8 * i)));
  // Drops leading bytes that only repeat the sign of the next byte: 128 stays 00 80, -128 becomes
  // 80 and 0 becomes 00.
  while (content.size() > 1 && ((content[0] == 0x00 && (content[1] & 0x80) == 0) ||
                                (content[0] == 0xFF && (content[1] & 0x80) != 0))) {
    content.erase(content.begin());
  }
  return tlv(0x02, content);
}

Bytes Der::tlv(uint32_t tag, const Bytes& value) { return Tlv::encode(tag, value); }

Bytes Der::join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace Quellora::testing
