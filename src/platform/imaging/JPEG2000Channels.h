#pragma once

// Pulls in OpenCV's core header: only the imaging sources include it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "platform/imaging/JP2Colour.h"

namespace Quellora::platform::imaging {

// Decoded JPEG 2000 components as 8-bit BGRA: each channel from a component or
// from the palette column its samples index, then grey, RGB, or Y, Cb and Cr
// (sYCC, e-YCC) as RGB, and alpha. The channel definitions say which channel
// holds each colour and which the opacity of the whole picture (straight, or
// multiplied into the colours); without them the colours come first and the
// channel after them is the opacity.
class JPEG2000Channels {
 public:
  // A component as the code stream declares it: sample depth and subsampling.
  struct Component {
    int precision;  // 1...30 bits
    bool isSigned;
    int dx;
    int dy;
  };
  // A component's samples over part of the picture: `width` x `height` from
  // the component's sample (x0, y0), each `bytes` long (1, 2 or 4), signed
  // as the component is.
  struct Samples {
    const uint8_t* data;
    int bytes;
    int64_t x0;
    int64_t y0;
    int64_t width;
    int64_t height;
  };

  // The channels of a picture of these components as `colour` maps and defines
  // them; absent, with `reason` saying why, for a colour space the kit does not
  // convert, for channels it cannot take and for definitions that name a
  // channel twice or past the last, give a colour of the whole picture where
  // it has three, or give a colour or the opacity twice, or a colour none.
  static std::optional<JPEG2000Channels> make(const JP2Colour& colour, const std::vector<Component>& components,
                                             std::string& reason);

  // A rectangle of the reference grid: [x0, x1) x [y0, y1).
  struct Area {
    int64_t x0;
    int64_t y0;
    int64_t x1;
    int64_t y1;
  };

  // Paints `area` of the picture from `samples`, one per component, into
  // `bgra`, which holds the whole `picture`.
  void paint(const std::vector<Samples>& samples, const Area& area, const Area& picture, cv::Mat& bgra) const;

 private:
  enum class Model { grey, rgb, ycc };
  struct Channel {
    int component;
    int column;  // palette column, or -1
    int64_t offset;   // added to signed values
    int64_t maximum;  // the largest unsigned value
  };

  JPEG2000Channels(Model model, std::vector<Component> components, std::optional<JP2Colour::Palette> palette,
                   std::vector<Channel> channels, bool premultiplied)
      : model_(model),
        components_(std::move(components)),
        palette_(std::move(palette)),
        channels_(std::move(channels)),
        premultiplied_(premultiplied) {}

  // A channel's unsigned value at the reference grid point (x, y).
  int64_t valueAt(const Channel& channel, const std::vector<Samples>& samples, int64_t x, int64_t y) const;
  cv::Vec4b pixelAt(const std::vector<Samples>& samples, int64_t x, int64_t y) const;

  Model model_;
  std::vector<Component> components_;
  std::optional<JP2Colour::Palette> palette_;
  std::vector<Channel> channels_;  // the colour channels, then alpha if any
  bool premultiplied_;             // the colours are multiplied by alpha
};

}  // namespace Quellora::platform::imaging
