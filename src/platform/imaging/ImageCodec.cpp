#include "platform/imaging/ImageCodec.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/foundation/RegularFile.h"
#include "platform/imaging/DecodingBudget.h"
#include "platform/imaging/JPEG2000Decoder.h"
#include "platform/imaging/JPEGCodec.h"
#include "platform/imaging/PNGCodec.h"
#include "platform/imaging/PictureHeader.h"
#include "platform/imaging/PixelStore.h"
#include "platform/log/OSLog.h"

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

void logRefusal(const std::string& reason) {
  static const OSLog log("com.quellora.platform", "imaging");
  log.log(OSLogType::error, "Picture refused: " + reason);
}

// JPEG 2000 within the coding limits: whether its packet headers were read,
// OpenJPEG's progression walk is within ImageCodec::maxProgressionSteps, and
// what its packets announce leaves the rest of what it takes within `budget`;
// the reason logged where not.
bool arePacketsWithinLimits(const PictureHeader& header, uint64_t budget) {
  if (!header.packets) return false;
  if (header.progressionSteps() > ImageCodec::maxProgressionSteps) {
    logRefusal("OpenJPEG's progression walk takes " + std::to_string(header.progressionSteps()) + " steps, past the " +
               std::to_string(ImageCodec::maxProgressionSteps) + " allowed");
    return false;
  }
  const uint64_t tier2 = header.tier2Bytes(), rest = header.decodingBytes() - tier2;
  if (header.packets->tier2Bytes > header.coding.tier2Bytes(header.codeBlocks) && header.decodingBytes() > budget) {
    logRefusal("its code-blocks' passes take " + std::to_string(tier2) + " bytes of tier 2, past the " +
               std::to_string(budget > rest ? budget - rest : 0) + " its budget leaves");
    return false;
  }
  return true;
}

bool isWithinLimits(const PictureHeader& header, uint64_t budget) {
  return header.width <= ImageCodec::maxPixels / header.height && header.scans <= ImageCodec::maxScans &&
         (header.format != Format::jpeg2000 ||
          (header.coding.isWithinLimits(header.bitsPerSample) && arePacketsWithinLimits(header, budget))) &&
         header.decodingBytes() <= budget;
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
  const auto header = PictureHeader::read(bytes, stop);
  if (!header || !isWithinLimits(*header, budget)) return std::nullopt;
  const auto share = DecodingBudget::shared().acquire(header->decodingBytes(), stop);
  if (!share) return std::nullopt;
  try {
    cv::Mat bgra(int(header->height), int(header->width), CV_8UC4);
    if (!decodeInto(*header, bytes, bgra, stop)) return std::nullopt;
    return Image(Bitmap(std::make_shared<const PixelStore>(PixelStore{std::move(bgra)})));
  } catch (const cv::Exception&) {
    return std::nullopt;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

std::optional<Image> ImageCodec::readFile(const std::filesystem::path& file, uint64_t budget) {
  const auto bytes = readRegularFile(file.string(), maxFileBytes);
  if (const auto* read = std::get_if<Bytes>(&bytes)) return decode(*read, budget);
  return std::nullopt;
}

}  // namespace Quellora::platform::imaging
