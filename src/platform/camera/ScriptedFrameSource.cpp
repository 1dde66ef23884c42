/*
 * Plays back a test's queued items in order under one mutex, so items may be added while another
 * thread reads.
 */
#include "platform/camera/ScriptedFrameSource.h"

namespace Quellora::platform::camera {

ScriptedFrameSource& ScriptedFrameSource::addFrame(Frame frame) {
  std::lock_guard lock(mutex_);
  script_.push_back(SourceItem::of(std::move(frame)));
  return *this;
}

ScriptedFrameSource& ScriptedFrameSource::addGap() {
  std::lock_guard lock(mutex_);
  script_.push_back(SourceItem::gap());
  return *this;
}

ScriptedFrameSource& ScriptedFrameSource::addFailure(std::string message) {
  std::lock_guard lock(mutex_);
  script_.push_back(SourceItem::failure(std::move(message)));
  return *this;
}

SourceItem ScriptedFrameSource::next() {
  std::lock_guard lock(mutex_);
  if (position_ >= script_.size()) {
    // An empty repeating script ends at once instead of indexing an empty deque.
    if (!repeat_ || script_.empty()) return SourceItem::end();
    position_ = 0;
  }
  // Items are returned by copy, so a repeat plays them again.
  return script_[position_++];
}

}  // namespace Quellora::platform::camera
