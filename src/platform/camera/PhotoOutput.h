#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/camera/CaptureOutput.h"
#include "platform/camera/CapturePhoto.h"

namespace Quellora::platform::camera {

class PhotoOutput;

class PhotoCaptureDelegate {
 public:
  virtual ~PhotoCaptureDelegate() = default;
  virtual void photoOutput(PhotoOutput& output, const CapturePhoto& photo, const std::optional<PhotoError>& error) = 0;
};

// Still photos: the source's latest full-size picture as JPEG, reported on the
// worker queue. The delegate is kept until it has been called.
class PhotoOutput final : public CaptureOutput, public std::enable_shared_from_this<PhotoOutput> {
 public:
  static std::shared_ptr<PhotoOutput> create();

  // From the input device's catalogue entry; false without an input.
  bool isContentAwareDistortionCorrectionSupported() const;
  // Without a running session and a picture it is a misuse (lenient: an error to the delegate).
  void capturePhoto(const PhotoSettings& settings, std::shared_ptr<PhotoCaptureDelegate> delegate);
  std::vector<PhotoSettings> recordedSettings() const;

 private:
  PhotoOutput() = default;
  void report(std::shared_ptr<PhotoCaptureDelegate> delegate, CapturePhoto photo, std::optional<PhotoError> error);

  mutable std::mutex mutex_;
  std::vector<PhotoSettings> settings_;
};

}  // namespace Quellora::platform::camera
