/*
 * Takes still photos from the session's latest frame and reports each outcome to the caller's
 * delegate on the session's worker queue. capturePhoto records the settings, then either reports
 * an error through report() or encodes the frame on the worker queue. Either way the delegate is
 * called off the calling thread, and the shared_ptr captures keep both the output and the delegate
 * alive until that call.
 */
#include "platform/camera/PhotoOutput.h"

#include "platform/camera/CameraError.h"
#include "platform/camera/CaptureDevice.h"
#include "platform/camera/CaptureSession.h"
#include "platform/camera/FramePixels.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/imaging/JPEGCodec.h"
#include "platform/camera/CameraLog.h"

namespace Quellora::platform::camera {

std::shared_ptr<PhotoOutput> PhotoOutput::create() { return std::shared_ptr<PhotoOutput>(new PhotoOutput()); }

// False when there is no session or the session has no input device.
bool PhotoOutput::isContentAwareDistortionCorrectionSupported() const {
  const auto owner = session();
  const auto device = owner ? owner->inputDevice() : nullptr;
  return device && device->description().contentAwareDistortionCorrectionSupported;
}

std::vector<PhotoSettings> PhotoOutput::recordedSettings() const {
  std::lock_guard lock(mutex_);
  return settings_;
}

void PhotoOutput::capturePhoto(const PhotoSettings& settings, std::shared_ptr<PhotoCaptureDelegate> delegate) {
  {
    std::lock_guard lock(mutex_);
    // Recorded before any check, so failed captures also appear in recordedSettings().
    settings_.push_back(settings);
  }
  const auto owner = session();
  const auto device = owner ? owner->inputDevice() : nullptr;
  const std::optional<Frame> still = owner && owner->isRunning() ? owner->latestFrame() : std::nullopt;
  CapturePhoto photo{std::nullopt, settings, owner ? owner->environment().clock->now() : TimePoint{}};
  if (!still) {
    const std::string message = "No active and enabled video connection";
    reportMisuse(usageMode(), message);
    // report() needs the session's worker queue, so without a session the delegate is never
    // called.
    if (!owner) return;  // nowhere to report
    return report(std::move(delegate), std::move(photo), PhotoError{"AVFoundationErrorDomain", -11803, message});
  }
  if (device->faults().photoFails) {
    return report(std::move(delegate), std::move(photo),
                  PhotoError{"AVFoundationErrorDomain", -11800, "The operation could not be completed"});
  }
  const bool undecodable = device->faults().photoUndecodable;
  auto self = shared_from_this();
  owner->environment().workerQueue->async([self, delegate, photo, still, undecodable]() mutable {
    if (undecodable) {
      photo.fileData = Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x02, 0x51, 0x55};
    } else {
      // Quality 92; if encoding fails, the photo carries empty data and still no error.
      photo.fileData = imaging::JPEGCodec::encode(matOf(*still), 92).value_or(Bytes{});
    }
    delegate->photoOutput(*self, photo, std::nullopt);
  });
}

void PhotoOutput::report(std::shared_ptr<PhotoCaptureDelegate> delegate, CapturePhoto photo,
                         std::optional<PhotoError> error) {
  const auto owner = session();
  auto self = shared_from_this();
  owner->environment().workerQueue->async(
      [self, delegate, photo = std::move(photo), error = std::move(error)] { delegate->photoOutput(*self, photo, error); });
}

}  // namespace Quellora::platform::camera
