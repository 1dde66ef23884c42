// libFuzzer entry over the animation frame reader: GIF bytes (and any other
// picture bytes) of any shape. It must answer with frames within the caps or
// none, and never crash, throw or loop without end.

#include <cstdlib>

#include "capture/AnimatedImageFrames.h"
#include "platform/imaging/ImageCodec.h"
#include "platform/log/OSLog.h"

namespace {
void check(bool condition) {
  if (!condition) std::abort();
}
}  // namespace

// The regression test links this file under another entry name. Refused
// stills are logged; the fuzzer drops the lines.
#ifndef QUELLORA_FRAMES_FUZZ_ENTRY
#define QUELLORA_FRAMES_FUZZ_ENTRY LLVMFuzzerTestOneInput
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Quellora::platform::OSLog::setSink([](const Quellora::platform::OSLogRecord&) {});
  return 0;
}
#endif

extern "C" int QUELLORA_FRAMES_FUZZ_ENTRY(const uint8_t* data, size_t size) {
  const auto frames = Quellora::extractFrames(Quellora::Bytes(data, data + size));
  if (!frames) return 0;
  check(frames->size() <= Quellora::maxAnimationFrames);
  int64_t pixels = 0;
  for (const auto& frame : *frames) {
    check(frame.bitmap().has_value());
    const auto& bitmap = *frame.bitmap();
    check(bitmap.width() > 0 && bitmap.height() > 0);
    check(int64_t(bitmap.width()) * bitmap.height() <= Quellora::platform::imaging::ImageCodec::maxPixels);
    pixels += int64_t(bitmap.width()) * bitmap.height();
  }
  check(frames->size() == 1 || uint64_t(pixels) * 4 <= Quellora::maxAnimationBytes);
  return 0;
}
