#include "platform/imaging/JPEG2000Channels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Quellora::platform::imaging {

namespace {

using Space = JP2Colour::Space;

int64_t sampleAt(const JPEG2000Channels::Samples& samples, bool isSigned, int64_t column, int64_t row) {
  const uint8_t* at = samples.data + size_t(row * samples.width + column) * size_t(samples.bytes);
  if (samples.bytes == 1) return isSigned ? int64_t(int8_t(*at)) : int64_t(*at);
  if (samples.bytes == 2) {
    uint16_t value;
    std::memcpy(&value, at, sizeof value);
    return isSigned ? int64_t(int16_t(value)) : int64_t(value);
  }
  int32_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

uint8_t byteOf(double value) { return uint8_t(std::clamp(std::lround(value), 0L, 255L)); }

// A bare code stream's three components with subsampled second and third are Y, Cb and Cr.
bool hasSubsampledChroma(const std::vector<JP2Colour::Channel>& channels,
                         const std::vector<JPEG2000Channels::Component>& components) {
  const auto& luma = components[size_t(channels[0].component)];
  return std::any_of(channels.begin() + 1, channels.begin() + 3, [&](const JP2Colour::Channel& channel) {
    const auto& chroma = components[size_t(channel.component)];
    return chroma.dx != luma.dx || chroma.dy != luma.dy;
  });
}

}  // namespace

std::optional<JPEG2000Channels> JPEG2000Channels::make(const JP2Colour& colour, const std::vector<Component>& components,
                                                      std::string& reason) {
  if (colour.space == Space::unconvertible) {
    reason = "JPEG 2000 picture in " + colour.spaceName + " not decoded: grey, sRGB, sYCC and e-YCC are converted";
    return std::nullopt;
  }
  std::vector<JP2Colour::Channel> mapped = colour.channels;
  if (mapped.empty()) {
    for (size_t c = 0; c < components.size(); ++c) mapped.push_back({int(c), -1});
  }
  const bool outside = std::any_of(mapped.begin(), mapped.end(), [&](const JP2Colour::Channel& channel) {
    return channel.component < 0 || size_t(channel.component) >= components.size();
  });
  if (mapped.empty() || mapped.size() > 4 || outside) {
    reason = "JPEG 2000 picture not decoded: its component mapping gives " + std::to_string(mapped.size()) +
             " channels from " + std::to_string(components.size()) + " components";
    return std::nullopt;
  }
  Model model = Model::grey;
  if (colour.space == Space::rgb) model = Model::rgb;
  if (colour.space == Space::ycc) model = Model::ycc;
  if (colour.space == Space::unspecified && mapped.size() >= 3) {
    model = hasSubsampledChroma(mapped, components) ? Model::ycc : Model::rgb;
  }
  const size_t colours = model == Model::grey ? 1 : 3;
  if (mapped.size() < colours) {
    reason = "JPEG 2000 picture not decoded: " + std::to_string(mapped.size()) + " channels for three colours";
    return std::nullopt;
  }
  std::vector<Channel> channels;
  for (size_t i = 0; i < std::min(mapped.size(), colours + 1); ++i) {
    const auto& [component, column] = mapped[i];
    const auto& declared = components[size_t(component)];
    const int precision = column >= 0 ? colour.palette->columns[size_t(column)].bits : declared.precision;
    const bool isSigned = column >= 0 ? colour.palette->columns[size_t(column)].isSigned : declared.isSigned;
    channels.push_back({component, column, isSigned ? int64_t(1) << (precision - 1) : 0, (int64_t(1) << precision) - 1});
  }
  return JPEG2000Channels(model, components, colour.palette, std::move(channels));
}

int64_t JPEG2000Channels::valueAt(const Channel& channel, const std::vector<Samples>& samples, int64_t x,
                                  int64_t y) const {
  const auto& component = components_[size_t(channel.component)];
  const auto& from = samples[size_t(channel.component)];
  const int64_t column = std::clamp(x / component.dx - from.x0, int64_t(0), from.width - 1);
  const int64_t row = std::clamp(y / component.dy - from.y0, int64_t(0), from.height - 1);
  int64_t value = sampleAt(from, component.isSigned, column, row);
  if (channel.column >= 0) {
    const auto entry = size_t(std::clamp(value, int64_t(0), int64_t(palette_->entries) - 1));
    value = palette_->at(entry, size_t(channel.column));
  }
  return std::clamp(value + channel.offset, int64_t(0), channel.maximum);
}

cv::Vec4b JPEG2000Channels::pixelAt(const std::vector<Samples>& samples, int64_t x, int64_t y) const {
  int64_t values[4] = {};
  for (size_t i = 0; i < channels_.size(); ++i) values[i] = valueAt(channels_[i], samples, x, y);
  const auto byteAt = [&](size_t i) {
    const int64_t maximum = channels_[i].maximum;
    return uint8_t((values[i] * 255 + maximum / 2) / maximum);
  };
  const size_t colours = model_ == Model::grey ? 1 : 3;
  const uint8_t alpha = channels_.size() > colours ? byteAt(colours) : uint8_t(255);
  if (model_ == Model::grey) return {byteAt(0), byteAt(0), byteAt(0), alpha};
  if (model_ == Model::rgb) return {byteAt(2), byteAt(1), byteAt(0), alpha};
  // Y, Cb and Cr in 8-bit units, Cb and Cr about zero, by the sYCC matrix.
  const auto unit = [&](size_t i) { return 255.0 / double(channels_[i].maximum); };
  const auto centred = [&](size_t i) { return double(values[i] - (channels_[i].maximum + 1) / 2) * unit(i); };
  const double luma = double(values[0]) * unit(0), blue = centred(1), red = centred(2);
  return {byteOf(luma + 1.772 * blue), byteOf(luma - 0.344136 * blue - 0.714136 * red), byteOf(luma + 1.402 * red),
          alpha};
}

void JPEG2000Channels::paint(const std::vector<Samples>& samples, const Area& area, const Area& picture,
                             cv::Mat& bgra) const {
  for (int64_t y = area.y0; y < area.y1; ++y) {
    auto* row = bgra.ptr<cv::Vec4b>(int(y - picture.y0));
    for (int64_t x = area.x0; x < area.x1; ++x) row[x - picture.x0] = pixelAt(samples, x, y);
  }
}

}  // namespace Quellora::platform::imaging
