/*
 * Turns decoded JPEG 2000 components into 8-bit BGRA pixels in two stages. make rejects colour
 * spaces it cannot convert and mappings it cannot take, then picks grey, RGB or YCC. It orders the
 * channels as colours then an optional opacity, by the channel definitions or by position, and
 * gives each channel the offset that makes signed values unsigned and its largest value. paint
 * then walks an area of the reference grid, and pixelAt reads each channel through valueAt, scales
 * it to 8 bits and converts YCC or premultiplied colours in floating point. The samples are passed
 * to each paint call; the components and palette are kept in the instance.
 */
#include "platform/imaging/JPEG2000Channels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Quellora::platform::imaging {

namespace {

using Space = JP2Colour::Space;

int64_t sampleAt(const JPEG2000Channels::Samples& samples, bool isSigned, int64_t column, int64_t row) {
  // Samples lie row after row, `bytes` each, in the machine's byte order. Example: width 100,
  // bytes 2, column 3, row 2 starts at byte (2*100 + 3) * 2 = 406.
  const uint8_t* at = samples.data + size_t(row * samples.width + column) * size_t(samples.bytes);
  if (samples.bytes == 1) return isSigned ? int64_t(int8_t(*at)) : int64_t(*at);
  if (samples.bytes == 2) {
    uint16_t value;
    std::memcpy(&value, at, sizeof value);
    return isSigned ? int64_t(int16_t(value)) : int64_t(value);
  }
  int32_t value;
  std::memcpy(&value, at, sizeof value);
  // Any size other than 1 or 2 is read as a signed 32-bit value, whatever `isSigned` says.
  return value;
}

// Rounds to nearest, then clamps, so converted colours past 0...255 saturate rather than wrap.
uint8_t byteOf(double value) { return uint8_t(std::clamp(std::lround(value), 0L, 255L)); }

// A bare code stream's three components with subsampled second and third are Y, Cb and Cr.
bool hasSubsampledChroma(const std::vector<JP2Colour::Channel>& channels,
                         const std::vector<JPEG2000Channels::Component>& components) {
  // Expects at least three channels; make calls it only with three colours. A different horizontal
  // or vertical step in channel 1 or 2 counts.
  const auto& luma = components[size_t(channels[0].component)];
  return std::any_of(channels.begin() + 1, channels.begin() + 3, [&](const JP2Colour::Channel& channel) {
    const auto& chroma = components[size_t(channel.component)];
    return chroma.dx != luma.dx || chroma.dy != luma.dy;
  });
}

using Definition = JP2Colour::Definition;
using Channels = std::vector<JP2Colour::Channel>;

// How many channels hold colours: all of them, unless the definitions say which.
size_t colourChannels(const JP2Colour& colour, size_t channels) {
  if (colour.definitions.empty()) return channels;
  const auto isColour = [](const Definition& definition) { return definition.type == Definition::Type::colour; };
  // Called only for a bare code stream; with definitions, three channels with one marked opacity
  // count 2, so the picture stays grey.
  return size_t(std::count_if(colour.definitions.begin(), colour.definitions.end(), isColour));
}

// Without definitions: the first `colours` channels, then the next as opacity.
std::optional<Channels> firstChannels(const Channels& mapped, size_t colours, std::string& reason) {
  // mapped is never empty here, so only three colours can fail.
  if (mapped.size() < colours) {
    reason = "its " + std::to_string(mapped.size()) + " JPEG 2000 channels are too few for three colours";
    return std::nullopt;
  }
  // Channels past the opacity are dropped: four channels with three colours keep all four, the
  // fourth as alpha; three for grey keep two.
  return Channels(mapped.begin(), mapped.begin() + std::ptrdiff_t(std::min(mapped.size(), colours + 1)));
}

// Where a defined channel goes among `colours` colours and then the opacity:
// colour k at k - 1, the colour of the whole picture (association 0) at 0
// when it has one, the opacity of the whole picture (or of its one colour)
// at `colours`; absent for any other, which the picture does not show.
std::optional<size_t> roleOf(const Definition& definition, size_t colours) {
  // Association 65535 matches no case, so that channel gets no role.
  const auto association = size_t(definition.association);
  switch (definition.type) {
    case Definition::Type::colour:
      if (association >= 1 && association <= colours) return association - 1;
      if (association == 0 && colours == 1) return 0;
      return std::nullopt;
    case Definition::Type::opacity:
    case Definition::Type::premultipliedOpacity:
      // For grey, opacity tied to its one colour (association 1) counts as the whole picture's.
      if (association == 0 || (colours == 1 && association == 1)) return colours;
      return std::nullopt;
    case Definition::Type::unspecified: return std::nullopt;
  }
  return std::nullopt;
}

// As the definitions say: colours 1 to `colours`, then the opacity if any
// (`premultiplied` when the colours are multiplied by it); absent, with
// `reason`, when they name a channel twice or past the last, give a colour
// of the whole picture where it has three (which one is not said), give a
// colour or the opacity twice, or a colour none.
std::optional<Channels> definedChannels(const std::vector<Definition>& definitions, const Channels& mapped,
                                        size_t colours, bool& premultiplied, std::string& reason) {
  const std::string refused = "its JPEG 2000 channel definitions ";
  const auto roleName = [&](size_t role) { return role < colours ? "colour " + std::to_string(role + 1) : "opacity"; };
  // roles has a slot per colour, then one for opacity; defined catches a channel named twice even
  // when it has no role.
  std::vector<std::optional<JP2Colour::Channel>> roles(colours + 1);
  std::vector<bool> defined(mapped.size(), false);
  for (const Definition& definition : definitions) {
    const auto channel = size_t(definition.channel);
    if (channel >= mapped.size() || defined[channel]) {
      reason = refused + "name channel " + std::to_string(channel) +
               (channel < mapped.size() ? " twice" : " of channels 0 to " + std::to_string(mapped.size() - 1));
      return std::nullopt;
    }
    defined[channel] = true;
    if (definition.type == Definition::Type::colour && definition.association == 0 && colours > 1) {
      reason = refused + "give channel " + std::to_string(channel) + " the colour of the whole picture, which has " +
               std::to_string(colours) + " colours";
      return std::nullopt;
    }
    const auto role = roleOf(definition, colours);
    // Channels without a role are left out of the result.
    if (!role) continue;
    if (roles[*role]) {
      reason = refused + "give " + roleName(*role) + " twice";
      return std::nullopt;
    }
    roles[*role] = mapped[channel];
    // premultiplied follows the definition that takes the opacity slot.
    if (*role == colours) premultiplied = definition.type == Definition::Type::premultipliedOpacity;
  }
  // A missing opacity is allowed; a missing colour is not.
  for (size_t role = 0; role < colours; ++role) {
    if (!roles[role]) {
      reason = refused + "give " + roleName(role) + " no channel";
      return std::nullopt;
    }
  }
  Channels ordered;
  // The result has `colours` channels, plus the opacity when defined.
  for (const auto& role : roles) {
    if (role) ordered.push_back(*role);
  }
  return ordered;
}

}  // namespace

std::optional<JPEG2000Channels> JPEG2000Channels::make(const JP2Colour& colour, const std::vector<Component>& components,
                                                      std::string& reason) {
  if (colour.space == Space::unconvertible) {
    reason = "its JPEG 2000 colours are in " + colour.spaceName + ", where grey, sRGB, sYCC and e-YCC are converted";
    return std::nullopt;
  }
  Channels mapped = colour.channels;
  // Without a component mapping, component i gives channel i.
  if (mapped.empty()) {
    for (size_t c = 0; c < components.size(); ++c) mapped.push_back({int(c), -1});
  }
  const bool outside = std::any_of(mapped.begin(), mapped.end(), [&](const JP2Colour::Channel& channel) {
    return channel.component < 0 || size_t(channel.component) >= components.size();
  });
  // At most four channels, the size of pixelAt's values.
  if (mapped.empty() || mapped.size() > 4 || outside) {
    reason = "its JPEG 2000 component mapping gives " + std::to_string(mapped.size()) + " channels from " +
             std::to_string(components.size()) + " components";
    return std::nullopt;
  }
  Model model = Model::grey;
  if (colour.space == Space::rgb) model = Model::rgb;
  if (colour.space == Space::ycc) model = Model::ycc;
  const bool unspecified = colour.space == Space::unspecified;
  // A bare code stream has no space: three or more colour channels read as RGB, fewer as grey.
  if (unspecified && colourChannels(colour, mapped.size()) >= 3) model = Model::rgb;
  const size_t colours = model == Model::grey ? 1 : 3;
  bool premultiplied = false;
  const auto ordered = colour.definitions.empty()
                           ? firstChannels(mapped, colours, reason)
                           : definedChannels(colour.definitions, mapped, colours, premultiplied, reason);
  if (!ordered) return std::nullopt;
  // Checked after ordering, as it compares the first colour's subsampling with the second's and
  // third's: steps 1, 2, 2 make Y, Cb, Cr.
  if (unspecified && colours == 3 && hasSubsampledChroma(*ordered, components)) model = Model::ycc;
  std::vector<Channel> channels;
  for (const auto& [component, column] : *ordered) {
    const auto& declared = components[size_t(component)];
    // A palette channel takes depth and sign from its column; a column of 0 or more comes only
    // from a mapping, which JP2Colour keeps only with a palette.
    const int precision = column >= 0 ? colour.palette->columns[size_t(column)].bits : declared.precision;
    const bool isSigned = column >= 0 ? colour.palette->columns[size_t(column)].isSigned : declared.isSigned;
    // Example: 8-bit signed gives offset 128 and maximum 255, so -128...127 become 0...255.
    channels.push_back({component, column, isSigned ? int64_t(1) << (precision - 1) : 0, (int64_t(1) << precision) - 1});
  }
  return JPEG2000Channels(model, components, colour.palette, std::move(channels), premultiplied);
}

int64_t JPEG2000Channels::valueAt(const Channel& channel, const std::vector<Samples>& samples, int64_t x,
                                  int64_t y) const {
  const auto& component = components_[size_t(channel.component)];
  const auto& from = samples[size_t(channel.component)];
  // Divides by the subsampling step, shifts by the samples' origin, then clamps so points past the
  // decoded part repeat its edge. Example: dx 2, x0 10, x 25 gives column 2.
  const int64_t column = std::clamp(x / component.dx - from.x0, int64_t(0), from.width - 1);
  const int64_t row = std::clamp(y / component.dy - from.y0, int64_t(0), from.height - 1);
  int64_t value = sampleAt(from, component.isSigned, column, row);
  if (channel.column >= 0) {
    // The sample, read with the component's sign, indexes the palette; a negative one takes entry
    // 0, one past the end the last.
    const auto entry = size_t(std::clamp(value, int64_t(0), int64_t(palette_->entries) - 1));
    value = palette_->at(entry, size_t(channel.column));
  }
  // Clamped again, as palette or out-of-range values may overshoot the channel's range.
  return std::clamp(value + channel.offset, int64_t(0), channel.maximum);
}

cv::Vec4b JPEG2000Channels::pixelAt(const std::vector<Samples>& samples, int64_t x, int64_t y) const {
  int64_t values[4] = {};
  for (size_t i = 0; i < channels_.size(); ++i) values[i] = valueAt(channels_[i], samples, x, y);
  const auto byteAt = [&](size_t i) {
    const int64_t maximum = channels_[i].maximum;
    // Rounded scaling: a 12-bit 2048 gives (2048*255 + 2047) / 4095 = 128.
    return uint8_t((values[i] * 255 + maximum / 2) / maximum);
  };
  const size_t colours = model_ == Model::grey ? 1 : 3;
  // Without a channel after the colours the pixel is opaque.
  const uint8_t alpha = channels_.size() > colours ? byteAt(colours) : uint8_t(255);
  if (model_ == Model::grey && !premultiplied_) return {byteAt(0), byteAt(0), byteAt(0), alpha};
  // cv::Vec4b holds blue first, so RGB channel 2 leads.
  if (model_ == Model::rgb && !premultiplied_) return {byteAt(2), byteAt(1), byteAt(0), alpha};
  // R, G and B in 8-bit units; from Y, Cb and Cr (Cb and Cr about zero) by the sYCC matrix.
  const auto unit = [&](size_t i) { return 255.0 / double(channels_[i].maximum); };
  const auto level = [&](size_t i) { return double(values[i]) * unit(i); };
  double red = level(0), green = red, blue = red;
  if (model_ == Model::rgb) {
    green = level(1);
    blue = level(2);
  } else if (model_ == Model::ycc) {
    // Centres Cb and Cr on half the range plus one: 128 for 8 bits.
    const auto centred = [&](size_t i) { return double(values[i] - (channels_[i].maximum + 1) / 2) * unit(i); };
    const double luma = level(0), cb = centred(1), cr = centred(2);
    red = luma + 1.402 * cr;
    green = luma - 0.344136 * cb - 0.714136 * cr;
    blue = luma + 1.772 * cb;
  }
  // Premultiplied colours made straight, as bitmaps hold them; none where nothing shows.
  double scale = 1;
  // Divides the colours by alpha's 8-bit level: alpha 51 and red 40 give 200. Zero alpha makes all
  // colours 0.
  if (premultiplied_) scale = values[colours] > 0 ? 255.0 / level(colours) : 0.0;
  return {byteOf(blue * scale), byteOf(green * scale), byteOf(red * scale), alpha};
}

void JPEG2000Channels::paint(const std::vector<Samples>& samples, const Area& area, const Area& picture,
                             cv::Mat& bgra) const {
  // `area` must lie within `picture` and `bgra` span `picture`: rows and columns are offset by its
  // origin unchecked.
  for (int64_t y = area.y0; y < area.y1; ++y) {
    auto* row = bgra.ptr<cv::Vec4b>(int(y - picture.y0));
    for (int64_t x = area.x0; x < area.x1; ++x) row[x - picture.x0] = pixelAt(samples, x, y);
  }
}

}  // namespace Quellora::platform::imaging
