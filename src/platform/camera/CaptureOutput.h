#pragma once

#include <memory>
#include <mutex>

#include "platform/camera/CameraTypes.h"
#include "platform/camera/Connection.h"

namespace Quellora::platform::camera {

class CaptureSession;

// Base of the session outputs. An output belongs to at most one session; its
// connection exists while that session has an input.
class CaptureOutput {
 public:
  virtual ~CaptureOutput() = default;
  CaptureOutput(const CaptureOutput&) = delete;
  CaptureOutput& operator=(const CaptureOutput&) = delete;

  // The connection for video, or none (not attached, or the session has no input).
  std::shared_ptr<Connection> connection() const;

  // Called by the session that adds or removes it.
  void attach(const std::shared_ptr<CaptureSession>& session);
  void detach();

 protected:
  CaptureOutput() = default;
  std::shared_ptr<CaptureSession> session() const;
  UsageMode usageMode() const;

 private:
  mutable std::mutex mutex_;
  std::weak_ptr<CaptureSession> session_;
  std::shared_ptr<Connection> connection_;
  UsageMode mode_ = UsageMode::lenient;
};

}  // namespace Quellora::platform::camera
