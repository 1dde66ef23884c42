#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/imaging/Image.h"
#include "quellora/Bytes.h"

namespace Quellora {

inline constexpr size_t maxAnimationFrames = 1000;
inline constexpr int64_t maxAnimationPixels = 25'000'000;

// The frames of a GIF, each composed on the GIF's canvas, in file order: at
// most maxAnimationFrames, and no more than maxAnimationPixels decoded and
// composed in all; damaged data gives the frames read before the damage. Any
// other picture the codecs read within the artwork budget gives one frame.
// None for data that is no picture or would take more to decode.
std::optional<std::vector<platform::imaging::Image>> extractFrames(const Bytes& data);

}  // namespace Quellora
