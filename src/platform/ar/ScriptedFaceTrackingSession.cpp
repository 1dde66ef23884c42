/*
 * Plays a FaceTrackingScript through clock timers and the main queue. run and pause change state
 * under mutex_, and playedBefore_ and runStartedAt_ map script time onto clock time. scheduleNext
 * arms one timer per step; its callback deliverDue builds that step's update, posts it and arms
 * the next timer. Callbacks hold only weak pointers, and a queued update is delivered only if the
 * session is still in the run that posted it.
 */
#include "platform/ar/ScriptedFaceTrackingSession.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"

namespace Quellora::platform::ar {

namespace {
// The picture's first sample repeated over every plane.
camera::PixelBuffer emptySceneOf(const camera::PixelBuffer& picture) {
  camera::PixelBuffer empty(picture.format(), picture.width(), picture.height());
  for (size_t plane = 0; plane < picture.planeCount(); ++plane) {
    const size_t bytes = picture.bytesPerRow(plane) * size_t(picture.planeHeight(plane));
    if (bytes == 0) continue;
    // Sample size comes from the row stride: 2560 bytes for 640 pixels gives 4, so every 4 bytes
    // repeat the first pixel.
    const size_t sample = picture.bytesPerRow(plane) / size_t(picture.planeWidth(plane));
    const uint8_t* first = picture.planeData(plane);
    uint8_t* out = empty.mutablePlaneData(plane);
    for (size_t i = 0; i < bytes; ++i) out[i] = first[i % sample];
  }
  return empty;
}

bool showsFace(const FaceTrackingScript::Step& step) { return step.anchor && step.anchor->isFaceAnchor(); }
}  // namespace

std::shared_ptr<ScriptedFaceTrackingSession> ScriptedFaceTrackingSession::create(
    FaceTrackingScript script, camera::PixelBuffer picture, std::shared_ptr<Clock> clock,
    std::shared_ptr<DispatchQueue> mainQueue, CameraAccess cameraAccess) {
  // Uses new because the constructor is private; shared_ptr ownership is what weak_from_this in
  // the callbacks needs.
  return std::shared_ptr<ScriptedFaceTrackingSession>(new ScriptedFaceTrackingSession(
      std::move(script), std::move(picture), std::move(clock), std::move(mainQueue), std::move(cameraAccess)));
}

ScriptedFaceTrackingSession::ScriptedFaceTrackingSession(FaceTrackingScript script, camera::PixelBuffer picture,
                                                         std::shared_ptr<Clock> clock,
                                                         std::shared_ptr<DispatchQueue> mainQueue,
                                                         CameraAccess cameraAccess)
    : script_(std::move(script)), picture_(std::move(picture)), emptyScene_(emptySceneOf(picture_)), clock_(std::move(clock)),
      mainQueue_(std::move(mainQueue)), cameraAccess_(std::move(cameraAccess)) {}

ScriptedFaceTrackingSession::~ScriptedFaceTrackingSession() {
  if (timer_) clock_->cancel(*timer_);
}

void ScriptedFaceTrackingSession::run() {
  std::lock_guard lock(mutex_);
  if (running_) return;
  running_ = true;
  // Without this bump, an update queued before a quick pause and rerun would match the new run and
  // still be delivered.
  ++generation_;
  runStartedAt_ = clock_->now();
  scheduleNext();
}

void ScriptedFaceTrackingSession::pause() {
  std::lock_guard lock(mutex_);
  if (!running_) return;
  running_ = false;
  ++generation_;
  // Run at 10 s and pause at 12.5 s: 2.5 s have played, and a rerun at 20 s makes a step at 3 s
  // due at 20.5 s.
  playedBefore_ += clock_->now() - runStartedAt_;
  if (timer_) clock_->cancel(*timer_);
  timer_.reset();
}

bool ScriptedFaceTrackingSession::isRunning() const {
  std::lock_guard lock(mutex_);
  return running_;
}

void ScriptedFaceTrackingSession::replaceDidUpdate(UpdateHandler handler) {
  std::lock_guard lock(mutex_);
  handler_ = handler ? std::make_shared<UpdateHandler>(std::move(handler)) : nullptr;
}

void ScriptedFaceTrackingSession::scheduleNext() {
  timer_.reset();
  // After the last step no timer is armed; the session stays running but delivers nothing.
  if (next_ >= script_.steps().size()) return;
  const TimePoint due = runStartedAt_ + (script_.steps()[next_].at - playedBefore_);
  std::weak_ptr<ScriptedFaceTrackingSession> weak = weak_from_this();
  timer_ = clock_->schedule(due, [weak] {
    if (auto self = weak.lock()) self->deliverDue();
  });
}

void ScriptedFaceTrackingSession::deliverDue() {
  std::lock_guard lock(mutex_);
  if (!running_ || next_ >= script_.steps().size()) return;
  // next_ advances before the camera check, so a step that falls due without camera access is
  // skipped for good.
  const FaceTrackingScript::Step& step = script_.steps()[next_++];
  if (cameraAccess_ && !cameraAccess_()) {
    scheduleNext();
    return;
  }
  FaceTrackingUpdate update = updateOf(step, clock_->now());
  std::weak_ptr<ScriptedFaceTrackingSession> weak = weak_from_this();
  mainQueue_->async([weak, generation = generation_, update = std::move(update)] {
    auto self = weak.lock();
    if (!self) return;
    std::shared_ptr<UpdateHandler> handler;
    {
      std::lock_guard inner(self->mutex_);
      if (!self->running_ || self->generation_ != generation) return;
      // Copied under the lock and called outside it, so the handler may pause the session or
      // replace itself without deadlock, and the shared_ptr keeps it alive meanwhile.
      handler = self->handler_;
    }
    if (handler) (*handler)(update);
  });
  scheduleNext();
}

FaceTrackingUpdate ScriptedFaceTrackingSession::updateOf(const FaceTrackingScript::Step& step, TimePoint now) const {
  FaceTrackingUpdate update;
  if (step.anchor) update.anchors.push_back(*step.anchor);
  // Stamped with the clock time of delivery, not the step's script time.
  if (step.hasFrame) update.currentFrame = Frame{now, showsFace(step) ? picture_ : emptyScene_, step.cameraTransform};
  return update;
}

}  // namespace Quellora::platform::ar
