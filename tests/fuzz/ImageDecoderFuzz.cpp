// libFuzzer entry over the picture decoder: PNG, JPEG and JPEG 2000 bytes of
// any shape, under the largest decoding budget. It must answer with a picture
// within the pixel cap and budget or none, and never crash or throw.

#include <cstdlib>

#include "platform/imaging/ImageCodec.h"
#include "platform/imaging/PictureHeader.h"
#include "platform/log/OSLog.h"

namespace {
void check(bool condition) {
  if (!condition) std::abort();
}
}  // namespace

// The regression test links this file under another entry name. Refusals are
// logged; the fuzzer drops the lines.
#ifndef QUELLORA_IMAGE_FUZZ_ENTRY
#define QUELLORA_IMAGE_FUZZ_ENTRY LLVMFuzzerTestOneInput
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Quellora::platform::OSLog::setSink([](const Quellora::platform::OSLogRecord&) {});
  return 0;
}
#endif

extern "C" int QUELLORA_IMAGE_FUZZ_ENTRY(const uint8_t* data, size_t size) {
  using Quellora::platform::imaging::ImageCodec;
  const Quellora::Bytes bytes(data, data + size);
  const auto image = ImageCodec::decode(bytes, ImageCodec::cameraFrameBudget);
  if (image) {
    const auto header = Quellora::platform::imaging::PictureHeader::read(bytes);
    check(header && header->decodingBytes() <= ImageCodec::cameraFrameBudget);
    check(image->bitmap().has_value());
    const auto& bitmap = *image->bitmap();
    check(bitmap.width() > 0 && bitmap.height() > 0);
    check(int64_t(bitmap.width()) * bitmap.height() <= ImageCodec::maxPixels);
  }
  return 0;
}
