/*
 * Connects an image picker to the backend that supplies its picture and to the delegate that hears
 * the result. The picker holds its backend strongly and its delegate weakly, and backends hold the
 * picker weakly. The camera backend sets up a capture session in begin, then asks the photo output
 * for a still every frame interval until one arrives or fifty attempts pass. The outcome always
 * goes back through the main queue, which stops the session and reports a pick or a cancel.
 */
#include "platform/ui/ImagePickerController.h"

#include "platform/Services.h"
#include "platform/camera/CameraError.h"
#include "platform/camera/CameraSystem.h"
#include "platform/camera/CaptureDevice.h"
#include "platform/camera/DeviceInput.h"
#include "platform/camera/PhotoOutput.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/imaging/ImageCodec.h"
#include "platform/log/OSLog.h"

namespace Quellora::platform::ui {

ImagePickerController::ImagePickerController(std::shared_ptr<ImagePickerBackend> backend)
    : backend_(std::move(backend)) {}

void ImagePickerController::start() {
  // Runs at most once, and not at all without a backend. The picker must already be owned by a
  // shared_ptr, since begin receives shared_from_this().
  if (started_ || !backend_) return;
  started_ = true;
  backend_->begin(shared_from_this());
}

void ImagePickerController::finishPicking(const ImagePickerInfo& info) {
  // With the delegate gone, the result is dropped.
  if (auto d = delegate.lock()) d->imagePickerController(*this, info);
}

void ImagePickerController::cancel() {
  if (auto d = delegate.lock()) d->imagePickerControllerDidCancel(*this);
}

void ScriptedPickerBackend::pick(ImagePickerInfo info) {
  // A picker that has been destroyed hears nothing.
  if (auto picker = picker_.lock()) picker->finishPicking(info);
}

void ScriptedPickerBackend::cancel() {
  if (auto picker = picker_.lock()) picker->cancel();
}

namespace {
using namespace platform::camera;

void logFailure(const std::string& message) {
  static const OSLog log("com.quellora.platform", "imagePicker");
  log.log(OSLogType::error, message);
}

constexpr int maxAttempts = 50;
constexpr auto retryDelay = std::chrono::milliseconds(100);

// Runs the session until a still arrives, then hands it to the picker on main.
class CameraPickerBackend final : public ImagePickerBackend, public std::enable_shared_from_this<CameraPickerBackend> {
 public:
  void begin(const std::shared_ptr<ImagePickerController>& picker) override {
    picker_ = picker;
    try {
      auto system = Services::current().camera();
      auto device = system->defaultDevice(DeviceType::builtInWideAngleCamera, Position::back);
      // Any setup failure, whether thrown here or by the camera calls, ends in the catch below: it
      // is logged and the picker is cancelled.
      if (!device) throw CameraError("no back camera");
      session_ = system->makeSession();
      session_->addInput(DeviceInput::create(device));
      output_ = PhotoOutput::create();
      session_->addOutput(output_);
      session_->startRunning();
      if (!session_->isRunning()) throw CameraError("the camera did not start");
      // The frame interval plus a microsecond, so a retry lands just after the next frame. At 30
      // frames a second that is about 33 ms, which is below retryDelay, so retries then come every
      // 100 ms.
      frameInterval_ = std::chrono::duration_cast<Duration>(
          std::chrono::duration<double>(device->frameIntervalSeconds() + 1e-6));
    } catch (const std::exception& error) {
      logFailure(std::string("camera unavailable: ") + error.what());
      finish(std::nullopt);
      return;
    }
    // The first picture arrives a frame after the start.
    retry(0);
  }

 private:
  class Delegate final : public PhotoCaptureDelegate {
   public:
    // The delegate holds the backend strongly, keeping it alive until the capture answers.
    Delegate(std::shared_ptr<CameraPickerBackend> backend, int number) : backend_(std::move(backend)), number_(number) {}
    void photoOutput(PhotoOutput&, const CapturePhoto& photo, const std::optional<PhotoError>& error) override {
      if (error || !photo.fileDataRepresentation()) {
        // A failed or empty capture retries with the same number, and retry schedules attempt
        // number + 1.
        backend_->retry(number_);
        return;
      }
      backend_->finish(
          imaging::ImageCodec::decode(*photo.fileDataRepresentation(), imaging::ImageCodec::cameraFrameBudget));
    }

   private:
    std::shared_ptr<CameraPickerBackend> backend_;
    int number_;
  };

  void attempt(int number) {
    try {
      // On a manual clock nothing delivers frames but this.
      if (!session_->environment().deliveryThread) session_->pump();
      // If capturePhoto throws, it counts as a failed attempt.
      output_->capturePhoto(PhotoSettings{}, std::make_shared<Delegate>(shared_from_this(), number));
    } catch (const std::exception&) {
      retry(number);
    }
  }

  // The session may not have a picture yet: asks again a frame (at least 100 ms) later.
  void retry(int number) {
    // Counting from retry(0), attempts 1 to 50 run; retry(50) gives up and cancels.
    if (number >= maxAttempts) {
      logFailure("no photo from the camera");
      finish(std::nullopt);
      return;
    }
    auto self = shared_from_this();
    // The closure holds the backend, so it survives until the attempt runs.
    Services::current().globalQueue()->asyncAfter(std::max<Duration>(frameInterval_, retryDelay),
                                                  [self, number] { self->attempt(number + 1); });
  }

  void finish(std::optional<imaging::Image> image) {
    auto self = shared_from_this();
    Services::current().mainQueue()->async([self, image = std::move(image)] {
      // session_ is null when setup failed before the session was created.
      if (self->session_) self->session_->stopRunning();
      auto picker = self->picker_.lock();
      // A picker destroyed meanwhile gets no answer, but the session has still been stopped.
      if (!picker) return;
      if (image) {
        picker->finishPicking({image});
      } else {
        picker->cancel();
      }
    });
  }

  std::weak_ptr<ImagePickerController> picker_;
  std::shared_ptr<CaptureSession> session_;
  std::shared_ptr<PhotoOutput> output_;
  Duration frameInterval_{};
};
}  // namespace

std::shared_ptr<ImagePickerBackend> makeCameraPickerBackend() { return std::make_shared<CameraPickerBackend>(); }

}  // namespace Quellora::platform::ui
