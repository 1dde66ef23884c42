#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "chip/base/DataGroupId.h"
#include "quellora/Bytes.h"

namespace Quellora {

// Base of the chip file decoders. Construction keeps the file, skips the outer
// tag (one byte) and length, and leaves `pos` on the first inner object; each
// subclass constructor then runs its own parse on the file bytes.
class DataGroup {
 public:
  // Raises ZUDIvevaravIrarazError when the outer length cannot be read.
  explicit DataGroup(Bytes data);
  virtual ~DataGroup() = default;
  DataGroup(const DataGroup&) = delete;
  DataGroup& operator=(const DataGroup&) = delete;

  virtual DataGroupId datagroupType() const { return DataGroupId::Unknown; }

  // Every byte after the outer tag and length, up to the end of the file.
  const Bytes& body() const { return body_; }
  // The whole file as read.
  const Bytes& data() const { return data_; }
  size_t pos() const { return pos_; }

  // Digest of the whole file by name: "SHA1", "SHA224", "SHA256", "SHA384",
  // "SHA512" (exact case); empty for any other name.
  Bytes hash(std::string_view hashAlgorithm) const;

  // One tag at `pos`: two bytes when the low nibble of the first is F.
  // Raises TagNotValid at the end of the file or when the second byte is missing.
  int64_t getNextTag();
  // One BER length (short, 81 xx, 82 xx xx); raises CannotDecodeASN1Length.
  size_t getNextLength();
  // A length and that many value bytes; raises InvalidASN1Value when the
  // value runs past the end of the file.
  Bytes getNextValue();
  // Raise InvalidResponse with this group's id unless tag is the expected one.
  void verifyTag(int64_t tag, int64_t equals) const;
  // The same against a non-empty list; its first entry is reported as expected.
  void verifyTag(int64_t tag, const std::vector<int64_t>& oneOf) const;

 protected:
  // Decodes the file; the base does nothing. Runs once, from the constructor.
  virtual void parse(const Bytes& data);

 private:
  Bytes body_;
  Bytes data_;
  size_t pos_ = 0;
};

}  // namespace Quellora
