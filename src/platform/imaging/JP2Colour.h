#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quellora/Bytes.h"

namespace Quellora::platform::imaging {

// How the components of a JPEG 2000 picture become colours, as a JP2 file's
// header box says: its first colour specification box (colr) of an enumerated
// colour space or a restricted ICC profile, its palette box (pclr) with the
// component mapping box (cmap) that uses it, and its channel definition box
// (cdef). A bare code stream says none of it.
struct JP2Colour {
  enum class Space {
    unspecified,    // a bare code stream
    grey,           // greyscale, or an ICC profile of grey data
    rgb,            // sRGB, or an ICC profile of RGB data
    ycc,            // sYCC or e-YCC: Y, Cb, Cr
    unconvertible,  // any other (CMYK, CIELab, ...): `spaceName` says which
  };

  struct Palette {
    struct Column {
      int bits;  // 1...16
      bool isSigned;
    };
    size_t entries = 0;  // 1...1024
    std::vector<Column> columns;
    std::vector<int32_t> values;  // entry after entry, one value per column

    int32_t at(size_t entry, size_t column) const { return values[entry * columns.size() + column]; }
  };

  // An output channel: a component's samples, or the palette column they index.
  struct Channel {
    int component;
    int column = -1;  // -1: the component itself
  };

  // What a channel (of `channels`, else a component) holds, as the channel definition box says.
  struct Definition {
    enum class Type { colour = 0, opacity = 1, premultipliedOpacity = 2, unspecified };  // Typ 0, 1, 2, any other
    int channel;
    Type type;
    int association;  // 0: the whole picture; 1...: that colour; 65535: none
  };

  Space space = Space::unspecified;
  std::string spaceName;
  std::optional<Palette> palette;
  // From cmap, with the palette; empty without one: component i gives channel i.
  std::vector<Channel> channels;
  // From cdef, in its order; empty without one.
  std::vector<Definition> definitions;

  // What a bare code stream or a JP2 file says; absent for a JP2 file whose
  // header box is missing, cut short or malformed (two palettes or channel
  // definition boxes among them), or whose palette is deeper than 16 bits.
  static std::optional<JP2Colour> read(const Bytes& bytes);
};

}  // namespace Quellora::platform::imaging
