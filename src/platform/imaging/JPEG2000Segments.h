#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>

#include "quellora/Bytes.h"

namespace Quellora::platform::imaging {

// The segments of a JPEG 2000 code stream, read as OpenJPEG reads them:
// segment after segment by its length (past a main header marker it does not
// know, from the next marker it does know), a tile-part's data skipped by its
// length (Psot), up to EOC or the data's end.
class JPEG2000Segments {
 public:
  static constexpr uint16_t startOfTilePart = 0xFF90, startOfData = 0xFF93, endOfCodeStream = 0xFFD9;
  static constexpr uint16_t codingStyle = 0xFF52, componentCodingStyle = 0xFF53, progressionChange = 0xFF5F;
  static constexpr uint16_t quantization = 0xFF5C, componentQuantization = 0xFF5D, regionOfInterest = 0xFF5E;
  static constexpr uint16_t packedMainHeaders = 0xFF60, packedTileHeaders = 0xFF61;

  struct Segment {
    uint16_t marker;
    size_t contents;  // past the marker and its length; of a tile-part's data (startOfData), its first byte
    size_t end;
  };

  // Calls `read` for each segment from `at`, SOT included, and for each
  // tile-part's data (up to the end of `bytes` where Psot is 0). False for a
  // segment cut short, a marker OpenJPEG refuses in the main header, a
  // tile-part header that runs past its tile-part or holds another SOT, a
  // segment between a tile-part's data and the next SOT, once `read` returns
  // false, and once `stop` is requested. Linear in the bytes read.
  static bool walk(const Bytes& bytes, size_t at, const std::stop_token& stop,
                   const std::function<bool(const Segment&)>& read);

  // How a component is coded (SPcod of COD, SPcoc of COC), as the bytes give it.
  struct CodingParameters {
    uint32_t levels;                     // decomposition levels: one resolution fewer
    uint32_t blockWidth, blockHeight;    // code-block exponents less 2
    int blockStyle, transform;
    std::span<const uint8_t> precincts;  // a byte for each resolution: width exponent low, height high; or none
    bool fillsSegment;                   // nothing follows them before the segment's end
  };
  // SPcod or SPcoc from `parameters` to the segment's `end`, after Scod or
  // Scoc at `style`, whose bit 0 says whether precinct sizes follow. Absent
  // where the bytes are fewer, or the levels more than 32.
  static std::optional<CodingParameters> readCodingParameters(const Bytes& bytes, size_t style, size_t parameters,
                                                              size_t end);

  // The bytes of the component index that COC, QCC and RGN begin with: one for up to 256 components, else two.
  static size_t componentIndexBytes(size_t components) { return components > 256 ? 2 : 1; }
};

}  // namespace Quellora::platform::imaging
