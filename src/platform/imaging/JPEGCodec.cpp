#include "platform/imaging/JPEGCodec.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include <jpeglib.h>

#include "platform/imaging/ImageCodec.h"
#include "platform/imaging/ImagingLog.h"

namespace Quellora::platform::imaging {

namespace {

// libjpeg reports errors through error_exit, which jumps back to the caller's
// setjmp; warnings and traces are dropped.
struct ErrorJump {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void fail(j_common_ptr codec) { std::longjmp(reinterpret_cast<ErrorJump*>(codec->err)->jump, 1); }
void quiet(j_common_ptr, int) {}

ErrorJump* errorJump(j_common_ptr codec, ErrorJump& error) {
  codec->err = jpeg_std_error(&error.manager);
  error.manager.error_exit = fail;
  error.manager.emit_message = quiet;
  return &error;
}

// Called by libjpeg through every pass, and for each row of blocks it reads of
// a picture of several scans: ends the decode once `stop` is requested or once
// libjpeg has met more scans than ImageCodec::maxScans, wherever they were.
struct ProgressCheck {
  jpeg_progress_mgr manager;
  const std::stop_token* stop;
};

void checkProgress(j_common_ptr codec) {
  if (reinterpret_cast<ProgressCheck*>(codec->progress)->stop->stop_requested() ||
      reinterpret_cast<j_decompress_ptr>(codec)->input_scan_number > ImageCodec::maxScans) {
    fail(codec);
  }
}

// CMYK as Adobe writes it (inverted) into BGR, in place.
void cmykToBGRA(cv::Mat& pixels) {
  pixels.forEach<cv::Vec4b>([](cv::Vec4b& p, const int*) {
    const int k = p[3];
    p = cv::Vec4b(uint8_t(p[2] * k / 255), uint8_t(p[1] * k / 255), uint8_t(p[0] * k / 255), 255);
  });
}

// False, with `refusal` saying why where it is not libjpeg's error. Only
// plain data lives here: libjpeg's errors jump back to it.
bool readPixels(jpeg_decompress_struct& codec, ErrorJump& error, ProgressCheck& progress, const Bytes& bytes,
                cv::Mat& pixels, const char*& refusal) {
  if (setjmp(error.jump)) return false;
  jpeg_create_decompress(&codec);  // clears all but the error manager
  codec.progress = &progress.manager;
  jpeg_mem_src(&codec, bytes.data(), bytes.size());
  jpeg_read_header(&codec, TRUE);
  if (codec.image_width != JDIMENSION(pixels.cols) || codec.image_height != JDIMENSION(pixels.rows)) {
    refusal = "libjpeg reads another size than its header gives";
    return false;
  }
  const bool cmyk = codec.num_components == 4;
  codec.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  jpeg_start_decompress(&codec);
  if (codec.output_components != 4) {
    refusal = "libjpeg gives other than four channels a pixel";
    return false;
  }
  while (codec.output_scanline < codec.output_height) {
    JSAMPROW row = pixels.ptr(int(codec.output_scanline));
    jpeg_read_scanlines(&codec, &row, 1);
  }
  jpeg_finish_decompress(&codec);
  if (cmyk) cmykToBGRA(pixels);
  return true;
}

// libjpeg's output, in memory this codec owns and frees: grown with realloc so
// that a growth that fails is an error libjpeg reports, never a throw through it.
class GrowingDestination {
 public:
  GrowingDestination() : manager_{nullptr, 0, [](j_compress_ptr codec) { grow(codec); }, grow, [](j_compress_ptr) {}} {}
  GrowingDestination(const GrowingDestination&) = delete;
  GrowingDestination& operator=(const GrowingDestination&) = delete;
  ~GrowingDestination() { std::free(buffer_); }

  jpeg_destination_mgr* manager() { return &manager_; }
  // What libjpeg has written.
  Bytes bytes() const { return Bytes(buffer_, buffer_ + (capacity_ - manager_.free_in_buffer)); }

 private:
  // Called first, then each time the buffer is full: doubles it, or fails the encode.
  static boolean grow(j_compress_ptr codec) {
    auto& self = *reinterpret_cast<GrowingDestination*>(codec->dest);
    const size_t used = self.capacity_;
    const size_t capacity = used == 0 ? 64 << 10 : used * 2;
    auto* buffer = capacity > used ? static_cast<uint8_t*>(std::realloc(self.buffer_, capacity)) : nullptr;
    if (!buffer) fail(reinterpret_cast<j_common_ptr>(codec));
    self.buffer_ = buffer;
    self.capacity_ = capacity;
    self.manager_.next_output_byte = buffer + used;
    self.manager_.free_in_buffer = capacity - used;
    return TRUE;
  }

  jpeg_destination_mgr manager_;  // first: libjpeg's pointer to it is one to this
  uint8_t* buffer_ = nullptr;
  size_t capacity_ = 0;
};

bool writeRows(jpeg_compress_struct& codec, ErrorJump& error, const cv::Mat& pixels, int quality,
               jpeg_destination_mgr* destination) {
  if (setjmp(error.jump)) return false;
  jpeg_create_compress(&codec);
  codec.dest = destination;
  codec.image_width = JDIMENSION(pixels.cols);
  codec.image_height = JDIMENSION(pixels.rows);
  codec.input_components = pixels.channels();
  codec.in_color_space = pixels.channels() == 4 ? JCS_EXT_BGRA : JCS_EXT_BGR;
  jpeg_set_defaults(&codec);
  jpeg_set_quality(&codec, quality, TRUE);
  jpeg_start_compress(&codec, TRUE);
  while (codec.next_scanline < codec.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(pixels.ptr(int(codec.next_scanline)));
    jpeg_write_scanlines(&codec, &row, 1);
  }
  jpeg_finish_compress(&codec);
  return true;
}

}  // namespace

std::optional<Bytes> JPEGCodec::encode(const cv::Mat& pixels, int quality) {
  if (pixels.type() != CV_8UC3 && pixels.type() != CV_8UC4) return std::nullopt;
  jpeg_compress_struct codec{};
  ErrorJump error;
  errorJump(reinterpret_cast<j_common_ptr>(&codec), error);
  GrowingDestination destination;
  const bool written = writeRows(codec, error, pixels, quality, destination.manager());
  jpeg_destroy_compress(&codec);
  if (!written) return std::nullopt;
  try {
    return destination.bytes();
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

bool JPEGCodec::decode(const Bytes& bytes, cv::Mat& bgra, const std::stop_token& stop) {
  jpeg_decompress_struct codec{};
  ErrorJump error;
  errorJump(reinterpret_cast<j_common_ptr>(&codec), error);
  ProgressCheck progress{{checkProgress, 0, 0, 0, 0}, &stop};
  const char* refusal = "libjpeg finds its JPEG data damaged or cut short";
  const bool read = readPixels(codec, error, progress, bytes, bgra, refusal);
  const int scan = codec.input_scan_number;
  jpeg_destroy_decompress(&codec);
  if (read) return true;
  logRefusal(scan > ImageCodec::maxScans ? "libjpeg meets JPEG scan " + std::to_string(scan) + ", past the " +
                                               std::to_string(ImageCodec::maxScans) + " allowed"
                                         : std::string(refusal),
             stop);
  return false;
}

}  // namespace Quellora::platform::imaging
