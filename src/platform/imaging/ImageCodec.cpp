#include "platform/imaging/ImageCodec.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include <opencv2/imgcodecs.hpp>

#include "platform/imaging/PictureHeader.h"
#include "platform/imaging/PixelStore.h"

namespace Quellora::platform::imaging {

namespace {

std::optional<Bytes> encode(const Image& image, const char* extension, const std::vector<int>& parameters) {
  const auto bitmap = image.renderedBitmap();
  if (!bitmap) return std::nullopt;
  try {
    std::vector<uint8_t> bytes;
    if (!cv::imencode(extension, matOf(*bitmap), bytes, parameters)) return std::nullopt;
    return Bytes(bytes.begin(), bytes.end());
  } catch (const cv::Exception&) {
    return std::nullopt;
  }
}

// 16-bit samples (PNG, JPEG 2000) scaled down to 8 bits.
cv::Mat eightBit(const cv::Mat& decoded) {
  if (decoded.depth() == CV_8U) return decoded;
  cv::Mat out;
  decoded.convertTo(out, CV_8U, decoded.depth() == CV_16U ? 1.0 / 257 : 1.0);
  return out;
}

// cv::imdecode hands data to the first of its readers whose signature matches,
// and its DICOM reader (ahead of JPEG 2000, and aborting on bad data) looks for
// "DICM" at byte 128: such data would not reach the decoder the header names.
bool claimedByDICOM(const Bytes& bytes) {
  static constexpr std::string_view mark = "DICM";
  return bytes.size() >= 128 + mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin() + 128);
}

}  // namespace

std::optional<Bytes> ImageCodec::encodePNG(const Image& image) { return encode(image, ".png", {}); }

std::optional<Bytes> ImageCodec::encodeJPEG(const Image& image, double quality) {
  const int q = int(std::lround(std::clamp(quality, 0.0, 1.0) * 100));
  return encode(image, ".jpg", {cv::IMWRITE_JPEG_QUALITY, q});
}

std::optional<Image> ImageCodec::decode(const Bytes& bytes, uint64_t budget) {
  const auto header = PictureHeader::read(bytes);
  if (!header || header->width > maxPixels / header->height || header->decodingBytes() > budget ||
      claimedByDICOM(bytes)) {
    return std::nullopt;
  }
  try {
    const cv::Mat encoded(1, int(bytes.size()), CV_8U, const_cast<uint8_t*>(bytes.data()));
    const cv::Mat decoded = cv::imdecode(encoded, cv::IMREAD_UNCHANGED | cv::IMREAD_IGNORE_ORIENTATION);
    if (decoded.empty() || decoded.cols != header->width || decoded.rows != header->height) return std::nullopt;
    const int channels = decoded.channels();
    if (channels != 1 && channels != 3 && channels != 4) return std::nullopt;
    return Image(makeBitmap(eightBit(decoded)));
  } catch (const cv::Exception&) {
    return std::nullopt;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace Quellora::platform::imaging
