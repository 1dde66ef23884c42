/*
 * Turns one SEQUENCE of a SecurityInfos set into the matching SecurityInfo subclass. getInstance
 * reads the OID from child 0, the required data from child 1 and optional data from child 2, then
 * asks each subclass in turn whether it claims the OID; the first that does is built. Numbers come
 * from the values the ASN.1 dump parser printed, and public keys are decoded straight from the DER
 * bytes in body.
 */
#include "chip/lds/SecurityInfo.h"

#include <charconv>
#include <optional>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include "chip/lds/ActiveAuthenticationInfo.h"
#include "chip/lds/ChipAuthenticationInfo.h"
#include "chip/lds/ChipAuthenticationPublicKeyInfo.h"
#include "chip/lds/PACEInfo.h"

namespace Quellora {

namespace {

// One leading '+' is dropped; from_chars must consume the whole text, so "1A" in base 10 fails,
// while "+1A" in base 16 gives 26; overflow also gives none.
std::optional<int64_t> readNumber(const std::string& text, int base) {
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty() || digits.front() == '+') return std::nullopt;
  int64_t number = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number, base);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return number;
}

// A printed INTEGER as a decimal number; -1 when it is none.
int64_t decimalReading(const ASN1Item& item) { return readNumber(item.value(), 10).value_or(-1); }

// A printed INTEGER as the hexadecimal number it is; none when it is none.
std::optional<int64_t> hexReading(const ASN1Item* item) {
  if (!item) return std::nullopt;
  // Example: "0D" gives 13.
  return readNumber(item->value(), 16);
}

// The SubjectPublicKeyInfo that the item spans in body; null when it lies
// outside body or does not decode.
KeyHandle publicKeyOf(const ASN1Item& item, ByteView body) {
  // The header is included because d2i_PUBKEY decodes the whole SubjectPublicKeyInfo element, tag
  // and length too.
  if (item.pos() < 0 || item.headerLen() < 0 || item.length() < 0) return nullptr;
  auto start = static_cast<size_t>(item.pos());
  auto size = static_cast<size_t>(item.headerLen() + item.length());
  // Written as a subtraction so that start plus size cannot overflow.
  if (start > body.size() || size > body.size() - start) return nullptr;
  const unsigned char* p = body.data() + start;
  return KeyHandle(d2i_PUBKEY(nullptr, &p, static_cast<long>(size)));
}

}  // namespace

std::shared_ptr<SecurityInfo> SecurityInfo::getInstance(const ASN1Item& object, ByteView body) {
  const ASN1Item* oidItem = object.getChild(0);
  const ASN1Item* requiredData = object.getChild(1);
  if (!oidItem || !requiredData) return nullptr;
  const std::string& oid = oidItem->value();
  // Optional data is read only when there are exactly three children; with four or more it is
  // treated as absent.
  const ASN1Item* optionalData = object.getNumberOfChildren() == 3 ? object.getChild(2) : nullptr;

  // The chip authentication public key check comes first; the first subclass that claims the OID
  // wins.
  if (ChipAuthenticationPublicKeyInfo::checkRequiredIdentifier(oid)) {
    KeyHandle key = publicKeyOf(*requiredData, body);
    if (!key) return nullptr;
    return std::make_shared<ChipAuthenticationPublicKeyInfo>(oid, std::move(key), hexReading(optionalData));
  }
  if (ChipAuthenticationInfo::checkRequiredIdentifier(oid)) {
    return std::make_shared<ChipAuthenticationInfo>(oid, decimalReading(*requiredData), hexReading(optionalData));
  }
  if (PACEInfo::checkRequiredIdentifier(oid)) {
    return std::make_shared<PACEInfo>(oid, decimalReading(*requiredData), hexReading(optionalData));
  }
  if (ActiveAuthenticationInfo::checkRequiredIdentifier(oid)) {
    std::optional<std::string> algorithm;
    // Active authentication keeps the optional data as its printed text, not as a number.
    if (optionalData) algorithm = optionalData->value();
    return std::make_shared<ActiveAuthenticationInfo>(oid, decimalReading(*requiredData), algorithm);
  }
  return nullptr;
}

}  // namespace Quellora
