#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <vector>

#include "platform/imaging/Image.h"
#include "platform/imaging/ImageCodec.h"
#include "quellora/Bytes.h"

namespace Quellora {

inline constexpr size_t maxAnimationFrames = 1000;
// What reading a GIF may take in all, in bytes: the BGRA canvas, each frame's
// colour indices and each composed frame (twice for "restore to previous").
inline constexpr uint64_t maxAnimationBytes = platform::imaging::ImageCodec::artworkBudget;

// The frames of a GIF, each composed on the GIF's canvas, in file order: at
// most maxAnimationFrames within maxAnimationBytes; damaged data gives the
// frames read before the damage, and a frame past the budget ends them. Any
// other picture the codecs read within the artwork budget gives one frame.
// None for data that is no picture or would take more to decode. A GIF holds
// animationReadingBytes of the decodes' shared budget while it is read; once
// `stop` is requested no further frame is read.
std::optional<std::vector<platform::imaging::Image>> extractFrames(const Bytes& data, std::stop_token stop = {});
// What reading the GIF `data` takes, walked without decoding a frame: its
// canvas and, frame by frame, what the frames above count, as far as its
// frames go and within maxAnimationBytes; 0 for data extractFrames reads no
// GIF frame from.
uint64_t animationReadingBytes(const Bytes& data);

}  // namespace Quellora
