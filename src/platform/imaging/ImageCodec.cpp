#include "platform/imaging/ImageCodec.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/foundation/RegularFile.h"
#include "platform/imaging/DecodingBudget.h"
#include "platform/imaging/ImagingLog.h"
#include "platform/imaging/JPEG2000Decoder.h"
#include "platform/imaging/JPEG2000Packets.h"
#include "platform/imaging/JPEGCodec.h"
#include "platform/imaging/PNGCodec.h"
#include "platform/imaging/PictureHeader.h"
#include "platform/imaging/PixelStore.h"

namespace Quellora::platform::imaging {

namespace {

using Format = PictureHeader::Format;

bool decodeInto(const PictureHeader& header, const Bytes& bytes, cv::Mat& bgra, const std::stop_token& stop) {
  switch (header.format) {
    case Format::png: return PNGCodec::decode(bytes, bgra, stop);
    case Format::jpeg: return JPEGCodec::decode(bytes, bgra, stop);
    case Format::jpeg2000: return JPEG2000Decoder::decode(bytes, bgra, stop, header.tier2Bytes());
  }
  return false;
}

// Why JPEG 2000 of `header` is refused for its packets within `budget`: their
// headers cannot be read as OpenJPEG's tier 2 reads them, OpenJPEG's
// progression walk passes ImageCodec::maxProgressionSteps, or what the passes
// they announce open takes the rest past `budget`. Empty where none of these.
std::string packetRefusal(const PictureHeader& header, uint64_t budget) {
  if (!header.packets) return JPEG2000Packets::unreadable;
  if (auto refusal = JPEG2000Packets::stepsRefusal(header.progressionSteps()); !refusal.empty()) return refusal;
  const uint64_t tier2 = header.tier2Bytes(), rest = header.decodingBytes() - tier2;
  if (header.packets->tier2Bytes > header.coding.tier2Bytes(header.codeBlocks) && header.decodingBytes() > budget) {
    return "its code-blocks' passes take " + std::to_string(tier2) + " bytes of tier 2, past the " +
           std::to_string(budget > rest ? budget - rest : 0) + " its budget leaves";
  }
  return {};
}

// Why a picture of `header` is refused within `budget`: first the limits that
// refuse it whatever the budget. Empty when it is within them all.
std::string limitRefusal(const PictureHeader& header, uint64_t budget) {
  if (auto refusal = header.limitRefusal(); !refusal.empty()) return refusal;
  // Where the rest takes it past the budget, its packet headers were not read.
  if (header.format == Format::jpeg2000 && (header.packets || header.decodingBytes() <= budget)) {
    if (auto refusal = packetRefusal(header, budget); !refusal.empty()) return refusal;
  }
  if (header.decodingBytes() > budget) {
    return "its decoding needs " + std::to_string(header.decodingBytes()) + " bytes, past the budget of " +
           std::to_string(budget);
  }
  return {};
}

}  // namespace

std::optional<Bytes> ImageCodec::encodePNG(const Image& image) {
  const auto bitmap = image.renderedBitmap();
  if (!bitmap) return std::nullopt;
  return PNGCodec::encode(matOf(*bitmap));
}

std::optional<Bytes> ImageCodec::encodeJPEG(const Image& image, double quality) {
  const auto bitmap = image.renderedBitmap();
  if (!bitmap) return std::nullopt;
  return JPEGCodec::encode(matOf(*bitmap), int(std::lround(std::clamp(quality, 0.0, 1.0) * 100)));
}

std::optional<Image> ImageCodec::decode(const Bytes& bytes, uint64_t budget, std::stop_token stop) {
  std::string refusal;
  const auto header = PictureHeader::read(bytes, stop, refusal, budget);
  if (header) refusal = limitRefusal(*header, budget);
  if (!header || !refusal.empty()) {
    logRefusal(refusal, stop);
    return std::nullopt;
  }
  const auto share = DecodingBudget::shared().acquire(header->decodingBytes(), stop);
  if (!share) return std::nullopt;
  // The decoders log their own refusals.
  try {
    cv::Mat bgra(int(header->height), int(header->width), CV_8UC4);
    if (!decodeInto(*header, bytes, bgra, stop)) return std::nullopt;
    return Image(Bitmap(std::make_shared<const PixelStore>(PixelStore{std::move(bgra)})));
  } catch (const cv::Exception&) {
  } catch (const std::bad_alloc&) {
  }
  logRefusal("memory ran out for its " + std::to_string(header->width) + " x " + std::to_string(header->height) +
                 " pixels",
             stop);
  return std::nullopt;
}

std::optional<Image> ImageCodec::readFile(const std::filesystem::path& file, uint64_t budget) {
  const auto bytes = readRegularFile(file.string(), maxFileBytes);
  if (const auto* read = std::get_if<Bytes>(&bytes)) return decode(*read, budget);
  switch (std::get<FileReadError>(bytes)) {
    case FileReadError::notFound: logRefusal("its file is missing or not a regular file", {}); break;
    case FileReadError::tooLarge:
      logRefusal("its file is past the " + std::to_string(maxFileBytes) + " bytes read", {});
      break;
    case FileReadError::unreadable: logRefusal("its file cannot be read", {}); break;
  }
  return std::nullopt;
}

}  // namespace Quellora::platform::imaging
