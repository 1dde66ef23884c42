/*
 * Writes a complete grayscale baseline JPEG in which every 8x8 block is one flat tone picked by
 * tone. The scan therefore holds, per block, one DC difference followed at once by an end of
 * block. The header segments fix a flat quantiser, one 8-bit component and two Huffman tables, and
 * BitWriter packs the scan with byte stuffing.
 */
#include "testing/virtual_chip/JpegFace.h"

#include <cstdlib>
#include <vector>

namespace Quellora::testing {
namespace {

// Standard luminance DC table (ITU T.81 K.3): code lengths per category 0..11.
constexpr int kDcBits[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};

class BitWriter {
 public:
  void put(uint32_t bits, int count) {
    for (int i = count - 1; i >= 0; --i) {
      current_ = static_cast<uint8_t>((current_ << 1) | ((bits >> i) & 1));
      if (++filled_ == 8) flush();
    }
  }
  // Pads the last partial byte with 1 bits.
  Bytes finish() {
    while (filled_ != 0) put(1, 1);
    return std::move(out_);
  }

 private:
  void flush() {
    out_.push_back(current_);
    // An FF byte in entropy-coded data is followed by 00 so that a decoder does not read it as a
    // marker.
    if (current_ == 0xFF) out_.push_back(0x00);
    current_ = 0;
    filled_ = 0;
  }
  Bytes out_;
  uint8_t current_ = 0;
  int filled_ = 0;
};

void segment(Bytes& out, uint8_t marker, const Bytes& body) {
  // The segment length counts its own two bytes but not the marker.
  size_t length = body.size() + 2;
  out.insert(out.end(), {0xFF, marker, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
  out.insert(out.end(), body.begin(), body.end());
}

// Tone of the block at (bx, by) on a grid of w x h blocks.
int tone(int bx, int by, int w, int h) {
  double x = (bx + 0.5) / w - 0.5;
  double y = (by + 0.5) / h - 0.5;
  // Blocks inside an ellipse centred on the grid are face (150) and those outside are background
  // (200); within the face, two eye blocks and a two-block mouth are 40.
  bool face = x * x / 0.12 + y * y / 0.2 < 1.0;
  if (!face) return 200;
  bool eye = by == h * 3 / 8 && (bx == w / 2 - 2 || bx == w / 2 + 1);
  bool mouth = by == h * 3 / 4 - 1 && bx >= w / 2 - 1 && bx <= w / 2;
  return eye || mouth ? 40 : 150;
}

}  // namespace

Bytes JpegFace::encode(int width, int height) {
  const int blocksX = (width + 7) / 8;
  const int blocksY = (height + 7) / 8;
  Bytes out{0xFF, 0xD8};
  segment(out, 0xE0, {'J', 'F', 'I', 'F', 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00});
  Bytes quant{0x00};
  quant.insert(quant.end(), 64, 8);
  segment(out, 0xDB, quant);
  const int w = blocksX * 8;
  const int h = blocksY * 8;
  segment(out, 0xC0, {0x08, static_cast<uint8_t>(h >> 8), static_cast<uint8_t>(h), static_cast<uint8_t>(w >> 8),
                      static_cast<uint8_t>(w), 0x01, 0x01, 0x11, 0x00});
  Bytes dc{0x00};
  dc.insert(dc.end(), std::begin(kDcBits), std::end(kDcBits));
  for (uint8_t v = 0; v < 12; ++v) dc.push_back(v);
  segment(out, 0xC4, dc);
  Bytes ac{0x10, 0x01};  // one code of length 1: end of block
  ac.insert(ac.end(), 15, 0x00);
  ac.push_back(0x00);
  segment(out, 0xC4, ac);
  // Start of scan: component 1 using DC and AC table 0, spectral range 0 to 63, no successive
  // approximation.
  segment(out, 0xDA, {0x01, 0x01, 0x00, 0x00, 0x3F, 0x00});

  // Canonical DC codes from the code lengths.
  std::vector<uint32_t> code(12);
  std::vector<int> size(12);
  uint32_t next = 0;
  int symbol = 0;
  // With no code of length 1, symbol 0 gets 00 at length 2, and length 3 then starts at 010 for
  // symbol 1.
  for (int length = 1; length <= 16; ++length) {
    for (int i = 0; i < kDcBits[length - 1]; ++i) {
      code[symbol] = next++;
      size[symbol++] = length;
    }
    next <<= 1;
  }
  BitWriter bits;
  int previous = 0;
  for (int by = 0; by < blocksY; ++by) {
    for (int bx = 0; bx < blocksX; ++bx) {
      // A flat block of tone v has DC coefficient 8 (v - 128); quantised by 8 that is v - 128.
      int value = tone(bx, by, blocksX, blocksY) - 128;
      int diff = value - previous;
      previous = value;
      int magnitude = std::abs(diff);
      // The category is the bit length of the difference's magnitude, so a difference of 5 gives
      // category 3.
      int category = 0;
      while (magnitude >> category) ++category;
      bits.put(code[category], size[category]);
      // A negative difference is sent as diff - 1 in the low category bits: -3 has category 2 and
      // sends 00, while +3 sends 11.
      if (category > 0) bits.put(static_cast<uint32_t>(diff < 0 ? diff - 1 : diff) & ((1u << category) - 1), category);
      bits.put(0, 1);  // end of block
    }
  }
  Bytes scan = bits.finish();
  out.insert(out.end(), scan.begin(), scan.end());
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

}  // namespace Quellora::testing
