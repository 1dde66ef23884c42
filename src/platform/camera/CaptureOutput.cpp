/*
 * Records which session owns an output and gives the output a video connection, created on attach
 * and dropped on detach, that connection() reports only while that session has an input device.
 */
#include "platform/camera/CaptureOutput.h"

#include "platform/camera/CaptureSession.h"

namespace Quellora::platform::camera {

std::shared_ptr<Connection> CaptureOutput::connection() const {
  std::shared_ptr<CaptureSession> owner;
  std::shared_ptr<Connection> connection;
  {
    std::lock_guard lock(mutex_);
    owner = session_.lock();
    connection = connection_;
  }
  return owner && owner->inputDevice() ? connection : nullptr;
}

void CaptureOutput::attach(const std::shared_ptr<CaptureSession>& session) {
  std::lock_guard lock(mutex_);
  session_ = session;
  mode_ = session->environment().mode;
  connection_ = std::make_shared<Connection>(mode_);
}

void CaptureOutput::detach() {
  std::lock_guard lock(mutex_);
  session_.reset();
  connection_.reset();
}

std::shared_ptr<CaptureSession> CaptureOutput::session() const {
  std::lock_guard lock(mutex_);
  return session_.lock();
}

UsageMode CaptureOutput::usageMode() const {
  std::lock_guard lock(mutex_);
  return mode_;
}

}  // namespace Quellora::platform::camera
