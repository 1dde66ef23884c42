#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "platform/ar/FaceTrackingScript.h"
#include "platform/ar/FaceTrackingSession.h"
#include "platform/camera/PixelBuffer.h"

namespace Quellora::platform {
class Clock;
class DispatchQueue;
}  // namespace Quellora::platform

namespace Quellora::platform::ar {

// Plays a script on the clock: each step falls due at its script time, counted
// only while the session runs (pause() holds the script where it is). A frame
// of a step with a face anchor carries the picture; one of a step without shows
// the scene with no one in it: the picture's top-left colour throughout. The
// script ends with its last step. A step that
// falls due while the camera is not allowed is dropped, as a camera without access
// delivers nothing.
class ScriptedFaceTrackingSession final : public FaceTrackingSession,
                                          public std::enable_shared_from_this<ScriptedFaceTrackingSession> {
 public:
  // Whether the app may use the camera now; absent: always.
  using CameraAccess = std::function<bool()>;

  static std::shared_ptr<ScriptedFaceTrackingSession> create(FaceTrackingScript script, camera::PixelBuffer picture,
                                                             std::shared_ptr<Clock> clock,
                                                             std::shared_ptr<DispatchQueue> mainQueue,
                                                             CameraAccess cameraAccess = {});
  ~ScriptedFaceTrackingSession() override;

  bool isSupported() const override { return true; }
  void run() override;
  void pause() override;
  bool isRunning() const override;

 protected:
  void replaceDidUpdate(UpdateHandler handler) override;

 private:
  ScriptedFaceTrackingSession(FaceTrackingScript script, camera::PixelBuffer picture, std::shared_ptr<Clock> clock,
                              std::shared_ptr<DispatchQueue> mainQueue, CameraAccess cameraAccess);
  void scheduleNext();  // with mutex_ held
  void deliverDue();
  FaceTrackingUpdate updateOf(const FaceTrackingScript::Step& step, TimePoint now) const;

  const FaceTrackingScript script_;
  const camera::PixelBuffer picture_;
  const camera::PixelBuffer emptyScene_;
  const std::shared_ptr<Clock> clock_;
  const std::shared_ptr<DispatchQueue> mainQueue_;
  const CameraAccess cameraAccess_;

  mutable std::mutex mutex_;
  std::shared_ptr<UpdateHandler> handler_;
  size_t next_ = 0;            // the first step not yet delivered
  Duration playedBefore_{};    // script time played before the current run
  TimePoint runStartedAt_{};
  bool running_ = false;
  uint64_t generation_ = 0;    // counts runs and pauses: updates of an older one are dropped
  std::optional<uint64_t> timer_;
};

}  // namespace Quellora::platform::ar
