#include "platform/imaging/JPEG2000Decoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include <openjpeg.h>

#include "platform/imaging/ImageCodec.h"
#include "platform/imaging/ImagingLog.h"
#include "platform/imaging/JP2Boxes.h"
#include "platform/imaging/JP2Colour.h"
#include "platform/imaging/JPEG2000Channels.h"
#include "platform/imaging/JPEG2000Coding.h"
#include "platform/imaging/JPEG2000Packets.h"

namespace Quellora::platform::imaging {

namespace {

struct Input {
  const Bytes& bytes;
  const std::stop_token& stop;
  size_t offset = 0;
};

constexpr auto endOfData = OPJ_SIZE_T(-1);

OPJ_SIZE_T readInput(void* out, OPJ_SIZE_T wanted, void* user) {
  auto* input = static_cast<Input*>(user);
  const size_t count = std::min(size_t(wanted), input->bytes.size() - input->offset);
  if (count == 0 || input->stop.stop_requested()) return endOfData;
  std::memcpy(out, input->bytes.data() + input->offset, count);
  input->offset += count;
  return count;
}

OPJ_OFF_T skipInput(OPJ_OFF_T count, void* user) {
  auto* input = static_cast<Input*>(user);
  if (count < 0 || size_t(count) > input->bytes.size() - input->offset) return -1;
  input->offset += size_t(count);
  return count;
}

OPJ_BOOL seekInput(OPJ_OFF_T to, void* user) {
  auto* input = static_cast<Input*>(user);
  if (to < 0 || size_t(to) > input->bytes.size()) return OPJ_FALSE;
  input->offset = size_t(to);
  return OPJ_TRUE;
}

void quiet(const char*, void*) {}

// False, with `refusal` set to `reason`.
bool refuse(std::string& refusal, std::string reason) {
  refusal = std::move(reason);
  return false;
}

struct StreamCloser {
  void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct CodecCloser {
  void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct ImageCloser {
  void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};
struct InfoCloser {
  void operator()(opj_codestream_info_v2_t* info) const { opj_destroy_cstr_info(&info); }
};

// Reads of a byte or more go straight to readInput, so the input's offset is
// where OpenJPEG has read to.
std::unique_ptr<opj_stream_t, StreamCloser> streamOver(Input& input) {
  std::unique_ptr<opj_stream_t, StreamCloser> stream(opj_stream_create(1, OPJ_TRUE));
  if (!stream) return stream;
  opj_stream_set_user_data(stream.get(), &input, nullptr);
  opj_stream_set_user_data_length(stream.get(), input.bytes.size());
  opj_stream_set_read_function(stream.get(), readInput);
  opj_stream_set_skip_function(stream.get(), skipInput);
  opj_stream_set_seek_function(stream.get(), seekInput);
  return stream;
}

std::unique_ptr<opj_codec_t, CodecCloser> decoderFor(const Bytes& bytes) {
  std::unique_ptr<opj_codec_t, CodecCloser> codec(
      opj_create_decompress(JP2Boxes::isBareCodeStream(bytes) ? OPJ_CODEC_J2K : OPJ_CODEC_JP2));
  if (!codec) return codec;
  opj_set_error_handler(codec.get(), quiet, nullptr);
  opj_set_warning_handler(codec.get(), quiet, nullptr);
  opj_set_info_handler(codec.get(), quiet, nullptr);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  // Palettes and channel definitions are applied as the pixels are composed,
  // from the components as coded: what the limits were checked on.
  parameters.flags |= OPJ_DPARAMETERS_IGNORE_PCLR_CMAP_CDEF_FLAG;
  if (!opj_setup_decoder(codec.get(), &parameters) || !opj_decoder_set_strict_mode(codec.get(), OPJ_TRUE)) codec.reset();
  return codec;
}

// A decoder that has read the main header of its input into `image`.
struct HeaderReading {
  std::unique_ptr<Input> input;  // where `stream` reads from
  std::unique_ptr<opj_stream_t, StreamCloser> stream;
  std::unique_ptr<opj_codec_t, CodecCloser> codec;
  std::unique_ptr<opj_image_t, ImageCloser> image;
};

// Ends the decode of `reading`, whose decoder then reads the boxes of a JP2 file after its code stream.
bool endDecode(const HeaderReading& reading, std::string& refusal) {
  return opj_end_decompress(reading.codec.get(), reading.stream.get()) ||
         refuse(refusal, "OpenJPEG cannot read the JP2 boxes after its code stream");
}

std::optional<HeaderReading> readHeader(const Bytes& bytes, const std::stop_token& stop) {
  auto input = std::make_unique<Input>(Input{bytes, stop});
  auto stream = streamOver(*input);
  HeaderReading reading{std::move(input), std::move(stream), decoderFor(bytes), nullptr};
  if (!reading.stream || !reading.codec) return std::nullopt;
  opj_image_t* image = nullptr;
  const bool read = opj_read_header(reading.stream.get(), reading.codec.get(), &image);
  reading.image.reset(image);
  if (!read) return std::nullopt;
  return reading;
}

// The most code-blocks of the picture OpenJPEG read, counted as the header walk counts them.
uint64_t codeBlocks(const JPEG2000Coding& coding, const opj_codestream_info_v2_t& info, const opj_image_t& image) {
  uint64_t total = 0;
  for (OPJ_UINT32 c = 0; c < image.numcomps; ++c) {
    const int64_t across = std::max<int64_t>(image.comps[c].dx, 1), down = std::max<int64_t>(image.comps[c].dy, 1);
    total += coding.codeBlocks(uint64_t(ceilingOf(image.x1, across) - ceilingOf(image.x0, across)),
                               uint64_t(ceilingOf(image.y1, down) - ceilingOf(image.y0, down)), info.tw, info.th);
  }
  return total;
}

// The main header's coding as OpenJPEG read it (its precinct sizes come out of
// opj_get_cstr_info cut short), then the tile-part headers from the SOT where
// OpenJPEG stopped, as it will read them; absent unless within the limits the
// header walk checked, and a copy of what tier 2 keeps within `tier2Bytes`, which
// `tier2Copy` is set to, with `refusal` saying why. opj_get_cstr_info gives no
// exponents for a component of the most resolutions: such a picture is refused.
std::optional<JPEG2000Coding> codingWithinLimits(const opj_codestream_info_v2_t& info, const opj_image_t& image,
                                                 const Input& input, uint64_t tier2Bytes, uint64_t& tier2Copy,
                                                 std::string& refusal) {
  if (!info.m_default_tile_info.tccp_info || input.offset < 2 || input.bytes[input.offset - 2] != 0xFF ||
      input.bytes[input.offset - 1] != 0x90) {
    refusal = "OpenJPEG's JPEG 2000 main header does not end at a tile-part";
    return std::nullopt;
  }
  JPEG2000Coding coding;
  coding.addLayers(int(std::min<OPJ_UINT32>(info.m_default_tile_info.numlayers, 0xFFFF)));
  int precision = 0;
  for (OPJ_UINT32 c = 0; c < info.nbcomps && c < image.numcomps; ++c) {
    const auto& component = info.m_default_tile_info.tccp_info[c];
    if (component.numresolutions >= OPJ_J2K_MAXRLVLS) {
      refusal = std::to_string(component.numresolutions) + " JPEG 2000 resolutions, past the " +
                std::to_string(OPJ_J2K_MAXRLVLS - 1) + " allowed";
      return std::nullopt;
    }
    const bool derived = component.qntsty == 1;
    const size_t bands = derived ? 1 : 3 * size_t(component.numresolutions) - 2;
    const std::vector<int> exponents(component.stepsizes_expn, component.stepsizes_expn + bands);
    coding.addCodingStyle(int(component.numresolutions), int(component.cblkw), int(component.cblkh), {});
    coding.addCodeBlockStyle(int(component.cblksty));
    coding.addQuantization(int(component.numgbits), exponents, derived);
    coding.addRegionShift(component.roishift);
    precision = std::max(precision, int(image.comps[c].prec));
  }
  if (!coding.readSegments(input.bytes, input.offset - 2, int(image.numcomps), input.stop)) {
    refusal = JPEG2000Coding::malformedSegments;
    return std::nullopt;
  }
  refusal = coding.refusal(precision);
  if (!refusal.empty()) return std::nullopt;
  tier2Copy = coding.tier2Bytes(codeBlocks(coding, info, image));
  if (tier2Copy > tier2Bytes) {
    refusal = "tier 2 would keep " + std::to_string(tier2Copy) + " bytes of its packets, past the " +
              std::to_string(tier2Bytes) + " its header promised";
    return std::nullopt;
  }
  return coding;
}

// Whether the packets of the code stream OpenJPEG reads (JPEG2000Packets)
// keep a copy of what tier 2 keeps within `tier2Bytes`, where `tier2Copy`,
// what `coding` counts, becomes what the packets announce if that is more;
// and whether OpenJPEG's progression walk, `walks` times over, stays within
// ImageCodec::maxProgressionSteps. False, with `refusal` saying why, where a
// figure is past, the packets cannot be read, or they are read from another
// main header end than OpenJPEG's.
bool arePacketsWithinLimits(const opj_image_t& image, const opj_codestream_info_v2_t& info, const Input& input,
                            const JPEG2000Coding& coding, uint64_t tier2Bytes, uint64_t walks, uint64_t& tier2Copy,
                            std::string& refusal) {
  const auto start = JP2Boxes::codeStream(input.bytes);
  JPEG2000Grid grid{image.x0, image.y0, image.x1, image.y1, info.tx0, info.ty0, info.tdx, info.tdy, info.tw, info.th,
                    {}};
  for (OPJ_UINT32 c = 0; c < image.numcomps; ++c) grid.subsampling.emplace_back(image.comps[c].dx, image.comps[c].dy);
  const uint64_t mostSteps = ImageCodec::maxProgressionSteps / walks;
  const auto count =
      start ? JPEG2000Packets::read(input.bytes, *start, grid, coding, input.stop, mostSteps) : std::nullopt;
  if (!count) return refuse(refusal, JPEG2000Packets::unreadable);
  if (count->mainHeaderEnd != input.offset - 2) {
    return refuse(refusal, "OpenJPEG's JPEG 2000 main header ends at byte " + std::to_string(input.offset - 2) +
                               ", where its packets' walk finds it ending at " + std::to_string(count->mainHeaderEnd));
  }
  tier2Copy = std::max(tier2Copy, count->tier2Bytes);
  if (tier2Copy > tier2Bytes) {
    return refuse(refusal, "its code-blocks' passes take " + std::to_string(tier2Copy) + " bytes of tier 2, past the " +
                               std::to_string(tier2Bytes) + " its decode was given");
  }
  const uint64_t steps = count->progressionSteps > UINT64_MAX / walks ? UINT64_MAX : count->progressionSteps * walks;
  refusal = JPEG2000Packets::stepsRefusal(steps);
  return refusal.empty();
}

// How the decoded components become BGRA, as the colour boxes say; absent,
// with `refusal` saying why, for what the kit cannot convert.
std::optional<JPEG2000Channels> channelsOf(const JP2Colour& colour, const opj_image_t& image, std::string& refusal) {
  std::vector<JPEG2000Channels::Component> components;
  for (OPJ_UINT32 c = 0; c < image.numcomps; ++c) {
    const auto& component = image.comps[c];
    if (component.prec < 1 || component.prec > 30 || component.dx == 0 || component.dy == 0) {
      refusal = "OpenJPEG reads a JPEG 2000 component of " + std::to_string(component.prec) + "-bit samples, " +
                std::to_string(component.dx) + " x " + std::to_string(component.dy) + " apart";
      return std::nullopt;
    }
    components.push_back({int(component.prec), component.sgnd != 0, int(component.dx), int(component.dy)});
  }
  return JPEG2000Channels::make(colour, components, refusal);
}

using Area = JPEG2000Channels::Area;

// A component's samples over `area` of the reference grid, from `data`, `bytes` a sample.
JPEG2000Channels::Samples samplesOver(const opj_image_comp_t& component, const Area& area, const uint8_t* data,
                                      int bytes) {
  const int64_t x0 = ceilingOf(area.x0, component.dx), y0 = ceilingOf(area.y0, component.dy);
  return {data, bytes, x0, y0, ceilingOf(area.x1, component.dx) - x0, ceilingOf(area.y1, component.dy) - y0};
}

// The components' samples in a decoded tile's data, as opj_decode_tile_data
// lays them out: component after component, each over its part of the tile,
// in 1, 2 or 4 bytes a sample.
std::optional<std::vector<JPEG2000Channels::Samples>> tileSamples(const opj_image_t& image, const Area& tile,
                                                                  const std::vector<uint8_t>& data) {
  std::vector<JPEG2000Channels::Samples> samples;
  size_t at = 0;
  for (OPJ_UINT32 c = 0; c < image.numcomps; ++c) {
    const auto& component = image.comps[c];
    const int bytes = component.prec <= 8 ? 1 : component.prec <= 16 ? 2 : 4;
    const auto over = samplesOver(component, tile, data.data() + at, bytes);
    const auto size = size_t(over.width * over.height) * size_t(bytes);
    if (over.width <= 0 || over.height <= 0 || size > data.size() - at) return std::nullopt;
    samples.push_back(over);
    at += size;
  }
  return samples;
}

// Tile `index`'s part of `picture` on the reference grid.
Area tileArea(const opj_codestream_info_v2_t& info, const Area& picture, OPJ_UINT32 index) {
  const int64_t x0 = int64_t(info.tx0) + int64_t(index % info.tw) * info.tdx;
  const int64_t y0 = int64_t(info.ty0) + int64_t(index / info.tw) * info.tdy;
  return {std::max(x0, picture.x0), std::max(y0, picture.y0), std::min(x0 + info.tdx, picture.x1),
          std::min(y0 + info.tdy, picture.y1)};
}

// Whether `area` of the reference grid holds no sample of any component of `image`.
bool holdsNoSample(const opj_image_t& image, const Area& area) {
  for (OPJ_UINT32 c = 0; c < image.numcomps; ++c) {
    const int64_t dx = image.comps[c].dx, dy = image.comps[c].dy;
    if (ceilingOf(area.x0, dx) < ceilingOf(area.x1, dx) && ceilingOf(area.y0, dy) < ceilingOf(area.y1, dy)) {
      return false;
    }
  }
  return true;
}

// For each tile of `picture`, the tile whose samples paint it: itself if it
// holds samples, else the nearest tile that does (fewest tiles across and down
// away, the first of equals), whose samples at its edge stand for those its
// area lies beside. OpenJPEG may never give a tile that holds no sample.
// Absent when no tile holds one.
std::optional<std::vector<OPJ_UINT32>> paintingTiles(const opj_image_t& image, const opj_codestream_info_v2_t& info,
                                                     const Area& picture) {
  const OPJ_UINT32 tiles = info.tw * info.th;
  std::vector<OPJ_UINT32> painting(tiles), holding;
  for (OPJ_UINT32 index = 0; index < tiles; ++index) {
    painting[index] = index;
    if (!holdsNoSample(image, tileArea(info, picture, index))) holding.push_back(index);
  }
  if (holding.empty()) return std::nullopt;
  const auto distance = [&](OPJ_UINT32 from, OPJ_UINT32 to) {
    return std::abs(int64_t(from % info.tw) - int64_t(to % info.tw)) +
           std::abs(int64_t(from / info.tw) - int64_t(to / info.tw));
  };
  for (OPJ_UINT32 index = 0; index < tiles; ++index) {
    if (std::binary_search(holding.begin(), holding.end(), index)) continue;
    painting[index] = *std::min_element(holding.begin(), holding.end(), [&](OPJ_UINT32 a, OPJ_UINT32 b) {
      return distance(index, a) < distance(index, b);
    });
  }
  return painting;
}

// The picture's tiles one by one into `bgra`, of the picture's size: each
// tile's header is read (and its code-blocks set up), then its data decoded and
// painted, with the tiles holding no sample that it paints (paintingTiles).
// Tile headers are read until every tile is painted: past the last, OpenJPEG
// may meet no end marker, where bytes follow it in a last tile-part of no
// given length. False, with `refusal` saying why, unless every tile that
// holds samples comes once; a stop is seen between tiles.
bool decodeTiles(opj_codec_t* codec, opj_stream_t* stream, const opj_image_t& image,
                 const opj_codestream_info_v2_t& info, const JPEG2000Channels& channels, cv::Mat& bgra,
                 const std::stop_token& stop, std::string& refusal) {
  const Area picture{image.x0, image.y0, image.x1, image.y1};
  const OPJ_UINT32 tiles = info.tw * info.th;
  const auto painting = paintingTiles(image, info, picture);
  if (!painting) return refuse(refusal, "none of its JPEG 2000 tiles holds a sample");
  OPJ_UINT32 left = 0;  // tiles that hold samples, not yet given
  for (OPJ_UINT32 index = 0; index < tiles; ++index) left += (*painting)[index] == index ? 1 : 0;
  std::vector<bool> given(tiles, false);
  std::vector<uint8_t> data;
  while (left > 0) {
    OPJ_UINT32 index = 0, size = 0, components = 0;
    OPJ_INT32 x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    OPJ_BOOL more = OPJ_FALSE;
    if (stop.stop_requested()) return false;
    if (!opj_read_tile_header(codec, stream, &index, &size, &x0, &y0, &x1, &y1, &components, &more)) {
      return refuse(refusal, "OpenJPEG cannot read a JPEG 2000 tile-part header");
    }
    if (!more) {
      return refuse(refusal, "its JPEG 2000 code stream ends with " + std::to_string(left) +
                                 (left == 1 ? " tile" : " tiles") + " missing");
    }
    if (index >= tiles || given[index]) {
      return refuse(refusal, "OpenJPEG gives JPEG 2000 tile " + std::to_string(index) + " twice or past the last");
    }
    given[index] = true;
    data.resize(size);
    if (stop.stop_requested()) return false;
    if (!opj_decode_tile_data(codec, index, data.data(), size, stream)) {
      return refuse(refusal, "OpenJPEG cannot decode JPEG 2000 tile " + std::to_string(index));
    }
    const Area tile{x0, y0, x1, y1};
    const auto samples = tileSamples(image, tile, data);
    if (!samples || tile.x0 < picture.x0 || tile.y0 < picture.y0 || tile.x1 > picture.x1 || tile.y1 > picture.y1) {
      return refuse(refusal,
                    "OpenJPEG gives JPEG 2000 tile " + std::to_string(index) + " other samples than its area holds");
    }
    for (OPJ_UINT32 each = 0; each < tiles; ++each) {
      if ((*painting)[each] != index) continue;
      channels.paint(*samples, each == index ? tile : tileArea(info, picture, each), picture, bgra);
    }
    --left;
  }
  return true;
}

// Rows of the reference grid in a band of about `bandPixels` of `image`: a
// multiple of every component's vertical subsampling times 2^levels. Bands
// that start at multiples of it start on a sample row of every component at
// every resolution, where OpenJPEG's decode of an area gives the samples a
// whole decode gives.
int64_t bandRows(const opj_image_t& image, int levels, int64_t bandPixels) {
  int64_t step = 1;
  for (OPJ_UINT32 c = 0; c < image.numcomps; ++c) step = std::lcm(step, int64_t(image.comps[c].dy));
  step <<= std::min(levels, 30);
  const int64_t rows = std::max<int64_t>(bandPixels / (int64_t(image.x1) - image.x0), 1);
  return ceilingOf(rows, step) * step;
}

// The components' samples over `band` as opj_decode left them in `image`:
// 32 bits a sample, over the band's part of each component.
std::optional<std::vector<JPEG2000Channels::Samples>> bandSamples(const opj_image_t& image, const Area& band) {
  std::vector<JPEG2000Channels::Samples> samples;
  for (OPJ_UINT32 c = 0; c < image.numcomps; ++c) {
    const auto& component = image.comps[c];
    const auto over = samplesOver(component, band, reinterpret_cast<const uint8_t*>(component.data), 4);
    if (!component.data || component.factor != 0 || over.width <= 0 || over.height <= 0 ||
        over.x0 != component.x0 || over.y0 != component.y0 || over.width != component.w ||
        over.height != component.h) {
      return std::nullopt;
    }
    samples.push_back(over);
  }
  return samples;
}

// The one-tile picture over `picture` into `bgra`, of its size, in bands of
// rows that end at multiples of `rows`, the first at least `rows` long (so that
// it holds a row of every component), starting with `reading`. OpenJPEG keeps
// every code-block it decodes for the bands after; but it reads every packet of
// the tile again for each band, and keeps another `tier2Copy` bytes of what it
// read. Before a band that would take them past `tier2Bytes`, a new decoder
// takes the old one's place. False, with `refusal` saying why, unless every
// band decodes; a stop is seen between bands.
bool decodeBands(HeaderReading reading, const Area& picture, int64_t rows, uint64_t tier2Copy, uint64_t tier2Bytes,
                 const JPEG2000Channels& channels, cv::Mat& bgra, const std::stop_token& stop, std::string& refusal) {
  uint64_t kept = 0;
  for (int64_t y0 = picture.y0; y0 < picture.y1;) {
    const Area band{picture.x0, y0, picture.x1, std::min(ceilingOf(y0 + rows, rows) * rows, picture.y1)};
    const std::string rowsOfBand = "rows " + std::to_string(band.y0) + " to " + std::to_string(band.y1);
    if (stop.stop_requested()) return false;
    if (tier2Copy > tier2Bytes - kept) {
      const Bytes& bytes = reading.input->bytes;
      reading = HeaderReading{};
      auto fresh = readHeader(bytes, stop);
      if (!fresh) return refuse(refusal, "OpenJPEG cannot read its JPEG 2000 main header again");
      reading = std::move(*fresh);
      kept = 0;
    }
    opj_codec_t* codec = reading.codec.get();
    opj_image_t* image = reading.image.get();
    if (!opj_set_decode_area(codec, image, OPJ_INT32(band.x0), OPJ_INT32(band.y0), OPJ_INT32(band.x1),
                             OPJ_INT32(band.y1)) ||
        !opj_decode(codec, reading.stream.get(), image)) {
      return refuse(refusal, "OpenJPEG cannot decode its " + rowsOfBand);
    }
    kept += tier2Copy;
    const auto samples = bandSamples(*image, band);
    if (!samples) return refuse(refusal, "OpenJPEG gives its " + rowsOfBand + " other samples than they hold");
    channels.paint(*samples, band, picture, bgra);
    y0 = band.y1;
  }
  return endDecode(reading, refusal);
}

// The picture into `bgra` as JPEG2000Decoder::decode says; false, with
// `refusal` saying why, where it is refused.
bool decodePicture(const Bytes& bytes, cv::Mat& bgra, const std::stop_token& stop, uint64_t tier2Bytes,
                   int64_t bandPixels, std::string& refusal) {
  const auto colour = JP2Colour::read(bytes);
  if (!colour) return refuse(refusal, "its JP2 header box is missing or malformed, or holds a palette past 16 bits");
  auto reading = readHeader(bytes, stop);
  if (!reading) return refuse(refusal, "OpenJPEG cannot read its JPEG 2000 main header");
  const opj_image_t& image = *reading->image;
  const std::unique_ptr<opj_codestream_info_v2_t, InfoCloser> info(opj_get_cstr_info(reading->codec.get()));
  if (!info) return refuse(refusal, "OpenJPEG gives no account of its JPEG 2000 coding");
  uint64_t tier2Copy = 0;
  const auto coding = codingWithinLimits(*info, image, *reading->input, tier2Bytes, tier2Copy, refusal);
  if (!coding) return false;
  const int64_t width = int64_t(image.x1) - image.x0, height = int64_t(image.y1) - image.y0;
  const bool banded = info->tw * info->th == 1 && uint64_t(width) * uint64_t(height) > 2 * uint64_t(bandPixels);
  // OpenJPEG walks the tile's progressions again for each band.
  const int64_t rows = banded ? bandRows(image, coding->mostLevels(), bandPixels) : 0;
  const auto walks = uint64_t(banded ? ceilingOf(height, rows) : 1);
  if (!arePacketsWithinLimits(image, *info, *reading->input, *coding, tier2Bytes, walks, tier2Copy, refusal)) {
    return false;
  }
  const auto channels = channelsOf(*colour, image, refusal);
  if (!channels) return false;
  if (width != bgra.cols || height != bgra.rows) {
    return refuse(refusal, "OpenJPEG reads " + std::to_string(width) + " x " + std::to_string(height) +
                               " pixels, where its header gives " + std::to_string(bgra.cols) + " x " +
                               std::to_string(bgra.rows));
  }
  const Area picture{image.x0, image.y0, image.x1, image.y1};
  if (banded) {
    return decodeBands(std::move(*reading), picture, rows, tier2Copy, tier2Bytes, *channels, bgra, stop, refusal);
  }
  return decodeTiles(reading->codec.get(), reading->stream.get(), image, *info, *channels, bgra, stop, refusal) &&
         endDecode(*reading, refusal);
}

}  // namespace

bool JPEG2000Decoder::decode(const Bytes& bytes, cv::Mat& bgra, const std::stop_token& stop, uint64_t tier2Bytes,
                             int64_t bandPixels) {
  std::string refusal;
  if (decodePicture(bytes, bgra, stop, tier2Bytes, bandPixels, refusal)) return true;
  logRefusal(refusal, stop);
  return false;
}

}  // namespace Quellora::platform::imaging
