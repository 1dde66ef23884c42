#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "quellora/Bytes.h"

namespace Quellora::platform::imaging {

// The boxes of a JP2 file, or of a superbox's contents, one after another.
class JP2Boxes {
 public:
  struct Box {
    uint32_t type;    // four characters, big-endian ("jp2c" 0x6A703263)
    size_t contents;  // where its contents begin
    size_t end;       // where the box ends
  };

  // The boxes from `begin` up to `end`, within `bytes`.
  JP2Boxes(const Bytes& bytes, size_t begin, size_t end) : bytes_(bytes), at_(begin), end_(end) {}

  // The next box; absent after the last, and from a box cut short or with a
  // length shorter than its header (then isMalformed()).
  std::optional<Box> next();
  bool isMalformed() const { return malformed_; }

  static constexpr uint32_t codeStreamBox = 0x6A703263;  // "jp2c"
  // Whether `bytes` are a bare code stream (SOC first), not boxes.
  static bool isBareCodeStream(const Bytes& bytes) { return bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0x4F; }
  // Where the code stream of a JP2 file begins, the contents of its first
  // code stream box; 0 for a bare code stream (SOC first).
  static std::optional<size_t> codeStream(const Bytes& bytes);

 private:
  const Bytes& bytes_;
  size_t at_;
  size_t end_;
  bool malformed_ = false;
};

}  // namespace Quellora::platform::imaging
