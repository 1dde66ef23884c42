/*
 * Provides the cursor every data-group decoder reads with. pos_ starts after the one-byte outer
 * tag and its length. getNextTag, getNextLength and getNextValue each advance pos_ past what they
 * return, so subclasses must call them in file order. hash digests the whole stored file, and
 * verifyTag reports mismatches under the subclass's datagroupType.
 */
#include "chip/lds/DataGroup.h"

#include <algorithm>

#include "chip/base/ZUDIvevaravIrarazError.h"
#include "chip/crypto/Hashes.h"
#include "chip/crypto/TlvUtils.h"

namespace Quellora {

namespace {
using Kind = ZUDIvevaravIrarazError::Kind;
}  // namespace

DataGroup::DataGroup(Bytes data) : data_(std::move(data)) {
  // Position 1 skips the single outer tag byte. The outer length read next is discarded, and body_
  // runs to the end of the file rather than to the declared length.
  pos_ = 1;
  getNextLength();
  body_.assign(data_.begin() + static_cast<std::ptrdiff_t>(pos_), data_.end());
}

void DataGroup::parse(const Bytes&) {}

int64_t DataGroup::getNextTag() {
  if (pos_ >= data_.size()) throw ZUDIvevaravIrarazError(Kind::TagNotValid);
  uint8_t first = data_[pos_];
  // For example, 0x5C has low nibble C, so it is a one-byte tag; 0x5F followed by 0x1F gives
  // 0x5F1F.
  if ((first & 0x0F) != 0x0F) {
    pos_ += 1;
    return first;
  }
  if (pos_ + 1 >= data_.size()) throw ZUDIvevaravIrarazError(Kind::TagNotValid);
  int64_t tag = static_cast<int64_t>(first) << 8 | data_[pos_ + 1];
  pos_ += 2;
  return tag;
}

size_t DataGroup::getNextLength() {
  if (pos_ >= data_.size()) throw ZUDIvevaravIrarazError(Kind::CannotDecodeASN1Length);
  // The window is at most four bytes, enough for 82 xx xx, and it shrinks near the end of the
  // file.
  size_t windowEnd = std::min(data_.size(), pos_ + 4);
  auto [length, used] = asn1Length(ByteView(data_).subspan(pos_, windowEnd - pos_));
  pos_ += used;
  return length;
}

Bytes DataGroup::getNextValue() {
  size_t length = getNextLength();
  // The check compares against the remaining byte count, so a huge length cannot wrap pos_ +
  // length.
  if (length > data_.size() - pos_) throw ZUDIvevaravIrarazError(Kind::InvalidASN1Value);
  auto start = data_.begin() + static_cast<std::ptrdiff_t>(pos_);
  Bytes value(start, start + static_cast<std::ptrdiff_t>(length));
  pos_ += length;
  return value;
}

Bytes DataGroup::hash(std::string_view hashAlgorithm) const {
  if (hashAlgorithm == "SHA1") return calcSHA1Hash(data_);
  if (hashAlgorithm == "SHA224") return calcSHA224Hash(data_);
  if (hashAlgorithm == "SHA256") return calcSHA256Hash(data_);
  if (hashAlgorithm == "SHA384") return calcSHA384Hash(data_);
  if (hashAlgorithm == "SHA512") return calcSHA512Hash(data_);
  // An unrecognised name yields an empty digest, not an exception.
  return {};
}

void DataGroup::verifyTag(int64_t tag, int64_t equals) const {
  if (tag != equals) throw ZUDIvevaravIrarazError::InvalidResponse(datagroupType(), equals, tag);
}

void DataGroup::verifyTag(int64_t tag, const std::vector<int64_t>& oneOf) const {
  if (std::find(oneOf.begin(), oneOf.end(), tag) != oneOf.end()) return;
  // With an empty list, 0 is reported as the expected tag.
  throw ZUDIvevaravIrarazError::InvalidResponse(datagroupType(), oneOf.empty() ? 0 : oneOf.front(), tag);
}

}  // namespace Quellora
