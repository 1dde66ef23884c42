#include "platform/imaging/JPEG2000Decoder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <openjpeg.h>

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

struct StreamCloser {
  void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct CodecCloser {
  void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct ImageCloser {
  void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};

std::unique_ptr<opj_stream_t, StreamCloser> streamOver(Input& input) {
  std::unique_ptr<opj_stream_t, StreamCloser> stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
  if (!stream) return stream;
  opj_stream_set_user_data(stream.get(), &input, nullptr);
  opj_stream_set_user_data_length(stream.get(), input.bytes.size());
  opj_stream_set_read_function(stream.get(), readInput);
  opj_stream_set_skip_function(stream.get(), skipInput);
  opj_stream_set_seek_function(stream.get(), seekInput);
  return stream;
}

std::unique_ptr<opj_codec_t, CodecCloser> decoderFor(const Bytes& bytes) {
  const bool codeStream = bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0x4F;
  std::unique_ptr<opj_codec_t, CodecCloser> codec(opj_create_decompress(codeStream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2));
  if (!codec) return codec;
  opj_set_error_handler(codec.get(), quiet, nullptr);
  opj_set_warning_handler(codec.get(), quiet, nullptr);
  opj_set_info_handler(codec.get(), quiet, nullptr);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  // A palette could turn one component into hundreds, past the budget read from the header.
  parameters.flags |= OPJ_DPARAMETERS_IGNORE_PCLR_CMAP_CDEF_FLAG;
  if (!opj_setup_decoder(codec.get(), &parameters) || !opj_decoder_set_strict_mode(codec.get(), OPJ_TRUE)) codec.reset();
  return codec;
}

// A component's samples as 8 bits, read at the picture's pixel (x, y).
class Plane {
 public:
  Plane(const opj_image_t& image, const opj_image_comp_t& component)
      : image_(image), component_(component), maximum_((int64_t(1) << component.prec) - 1),
        offset_(component.sgnd ? int64_t(1) << (component.prec - 1) : 0) {}

  bool isValid() const {
    return component_.data && component_.prec >= 1 && component_.prec <= 30 && component_.w > 0 && component_.h > 0 &&
           component_.dx > 0 && component_.dy > 0;
  }

  uint8_t at(int x, int y) const {
    const auto column = std::min<int64_t>((image_.x0 + x) / component_.dx - component_.x0, component_.w - 1);
    const auto row = std::min<int64_t>((image_.y0 + y) / component_.dy - component_.y0, component_.h - 1);
    const int64_t value = int64_t(component_.data[std::max<int64_t>(row, 0) * component_.w + std::max<int64_t>(column, 0)]) + offset_;
    return uint8_t((std::clamp<int64_t>(value, 0, maximum_) * 255 + maximum_ / 2) / maximum_);
  }

 private:
  const opj_image_t& image_;
  const opj_image_comp_t& component_;
  int64_t maximum_;
  int64_t offset_;
};

// Grey, grey and alpha, RGB or RGBA planes as BGRA.
bool compose(const opj_image_t& image, cv::Mat& bgra) {
  if (image.numcomps < 1 || image.numcomps > 4 || image.x1 - image.x0 != OPJ_UINT32(bgra.cols) ||
      image.y1 - image.y0 != OPJ_UINT32(bgra.rows)) {
    return false;
  }
  std::vector<Plane> planes;
  for (OPJ_UINT32 c = 0; c < image.numcomps; ++c) {
    planes.emplace_back(image, image.comps[c]);
    if (!planes.back().isValid()) return false;
  }
  const bool colour = planes.size() >= 3;
  const bool alpha = planes.size() == 2 || planes.size() == 4;
  for (int y = 0; y < bgra.rows; ++y) {
    auto* row = bgra.ptr<cv::Vec4b>(y);
    for (int x = 0; x < bgra.cols; ++x) {
      const uint8_t red = planes[0].at(x, y);
      const uint8_t green = colour ? planes[1].at(x, y) : red;
      const uint8_t blue = colour ? planes[2].at(x, y) : red;
      row[x] = {blue, green, red, alpha ? planes.back().at(x, y) : uint8_t(255)};
    }
  }
  return true;
}

}  // namespace

bool JPEG2000Decoder::decode(const Bytes& bytes, cv::Mat& bgra, const std::stop_token& stop) {
  Input input{bytes, stop};
  const auto stream = streamOver(input);
  const auto codec = decoderFor(bytes);
  if (!stream || !codec) return false;
  opj_image_t* read = nullptr;
  const bool headerRead = opj_read_header(stream.get(), codec.get(), &read);
  const std::unique_ptr<opj_image_t, ImageCloser> image(read);
  return headerRead && opj_decode(codec.get(), stream.get(), image.get()) &&
         opj_end_decompress(codec.get(), stream.get()) && compose(*image, bgra);
}

}  // namespace Quellora::platform::imaging
