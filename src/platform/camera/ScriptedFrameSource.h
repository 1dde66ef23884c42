#pragma once

#include <deque>
#include <mutex>

#include "platform/camera/FrameSource.h"

namespace Quellora::platform::camera {

// Frames, gaps and failures in the order a test gives them; then the end
// (or the script again, when repeating).
class ScriptedFrameSource final : public FrameSource {
 public:
  explicit ScriptedFrameSource(bool repeat = false) : repeat_(repeat) {}
  ScriptedFrameSource& addFrame(Frame frame);
  ScriptedFrameSource& addGap();
  ScriptedFrameSource& addFailure(std::string message);

  SourceItem next() override;

 private:
  std::mutex mutex_;
  std::deque<SourceItem> script_;
  size_t position_ = 0;
  bool repeat_;
};

}  // namespace Quellora::platform::camera
