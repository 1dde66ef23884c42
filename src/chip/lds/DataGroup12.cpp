/*
 * Decodes DG12 the same way as DG11: the 5C tag list is skipped, then each tag/value pair goes to
 * store. store decodes text fields as UTF-8, keeps the two image elements as raw bytes and ignores
 * other tags.
 */
#include "chip/lds/DataGroup12.h"

#include "chip/crypto/ByteUtils.h"
#include "sdk/Utf8.h"

namespace Quellora {

namespace {

// Four bytes as binary-coded decimal, each "%02X" (no digit check); otherwise text.
std::optional<std::string> parseDateOfIssue(const Bytes& value) {
  // For example, bytes 20 19 05 31 give "20190531".
  if (value.size() == 4) return binToHexRep(value);
  return Utf8::text(value);
}

}  // namespace

DataGroup12::DataGroup12(Bytes data) : DataGroup(std::move(data)) { parse(this->data()); }

void DataGroup12::store(int64_t tag, Bytes value) {
  switch (tag) {
    case 0x5F19: issuingAuthority_ = Utf8::text(value); break;
    case 0x5F26: dateOfIssue_ = parseDateOfIssue(value); break;
    case 0x5F1B: endorsementsOrObservations_ = Utf8::text(value); break;
    case 0x5F1C: taxOrExitRequirements_ = Utf8::text(value); break;
    // Image bytes are moved in as they are, with no text decoding.
    case 0x5F1D: frontImage_ = std::move(value); break;
    case 0x5F1E: rearImage_ = std::move(value); break;
    case 0x5F55: personalizationTime_ = Utf8::text(value); break;
    case 0x5F56: personalizationDeviceSerialNr_ = Utf8::text(value); break;
    default: break;
  }
}

void DataGroup12::parse(const Bytes&) {
  verifyTag(getNextTag(), 0x5C);
  getNextValue();
  // At least one element must follow the tag list, or getNextTag raises.
  do {
    int64_t tag = getNextTag();
    store(tag, getNextValue());
  } while (pos() < data().size());
}

}  // namespace Quellora
