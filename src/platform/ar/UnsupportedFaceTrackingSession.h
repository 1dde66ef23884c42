#pragma once

#include "platform/ar/FaceTrackingSession.h"

namespace Quellora::platform::ar {

// A device without face tracking: isSupported() is false and run() delivers nothing.
class UnsupportedFaceTrackingSession final : public FaceTrackingSession {
 public:
  bool isSupported() const override { return false; }
  void run() override {}
  void pause() override {}
  bool isRunning() const override { return false; }

 protected:
  void replaceDidUpdate(UpdateHandler) override {}
};

}  // namespace Quellora::platform::ar
