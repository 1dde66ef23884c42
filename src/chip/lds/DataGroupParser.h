#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "chip/lds/DataGroup.h"
#include "quellora/Bytes.h"

namespace Quellora {

// Chooses the decoder of a chip file by its first byte and builds it.
class DataGroupParser {
 public:
  using Creator = std::unique_ptr<DataGroup> (*)(Bytes data);
  static constexpr size_t kCount = 18;

  // Parallel tables, one row per LDS file.
  static const std::array<uint8_t, kCount>& tags();
  static const std::array<std::string, kCount>& dataGroupNames();
  static const std::array<Creator, kCount>& classes();

  // Raises ZUDIvevaravIrarazError: InvalidDataPassed for fewer than 4 bytes,
  // UnknownTag for an unknown first byte, or the decoder's own error.
  std::unique_ptr<DataGroup> parseDG(const Bytes& data) const;
  // Raises UnknownTag when no row holds the tag.
  Creator tagToDG(uint8_t tag) const;
};

}  // namespace Quellora
