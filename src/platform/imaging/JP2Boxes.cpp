/*
 * Reads JPEG 2000 boxes in order from a byte range, one header per call, and finds where the code
 * stream's bytes begin. After a malformed header, the reader yields nothing more.
 */
#include "platform/imaging/JP2Boxes.h"

#include "platform/imaging/BigEndian.h"

namespace Quellora::platform::imaging {

// LBox, TBox, then XLBox when LBox is 1; LBox 0 runs to the end.
std::optional<JP2Boxes::Box> JP2Boxes::next() {
  if (malformed_ || at_ >= end_) return std::nullopt;
  if (at_ + 8 > end_) {
    malformed_ = true;
    return std::nullopt;
  }
  uint64_t length = bigEndian(bytes_, at_, 4);
  size_t header = 8;
  if (length == 1) {
    header = 16;
    length = at_ + 16 <= end_ ? bigEndian(bytes_, at_ + 8, 8) : 0;
  } else if (length == 0) {
    length = end_ - at_;
  }
  // Comparing with end_ - at_, which is at least 8 here, keeps the box inside the range without
  // adding to at_.
  if (length < header || length > end_ - at_) {
    malformed_ = true;
    return std::nullopt;
  }
  const Box box{uint32_t(bigEndian(bytes_, at_ + 4, 4)), at_ + header, at_ + size_t(length)};
  at_ = box.end;
  return box;
}

std::optional<size_t> JP2Boxes::codeStream(const Bytes& bytes) {
  if (isBareCodeStream(bytes)) return 0;
  JP2Boxes boxes(bytes, 0, bytes.size());
  while (const auto box = boxes.next()) {
    if (box->type == codeStreamBox) return box->contents;
  }
  return std::nullopt;
}

}  // namespace Quellora::platform::imaging
