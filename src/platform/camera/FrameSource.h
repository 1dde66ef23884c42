#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/camera/Frame.h"

namespace Quellora::platform::camera {

// What a source gives for one frame time: a picture, a gap (a sample without
// pixels), its end, or a failure with a message.
struct SourceItem {
  enum class Kind { frame, gap, end, failed };
  Kind kind = Kind::end;
  Frame frame;
  std::string message;

  static SourceItem of(Frame frame) { return {Kind::frame, std::move(frame), {}}; }
  static SourceItem gap() { return {Kind::gap, {}, {}}; }
  static SourceItem end() { return {Kind::end, {}, {}}; }
  static SourceItem failure(std::string message) { return {Kind::failed, {}, std::move(message)}; }
};

// Pictures for a device, one per frame time. Called from one thread at a time.
class FrameSource {
 public:
  virtual ~FrameSource() = default;
  virtual SourceItem next() = 0;
};

// Opens a source; throws CameraError when it cannot.
using FrameSourceFactory = std::function<std::unique_ptr<FrameSource>()>;

}  // namespace Quellora::platform::camera
