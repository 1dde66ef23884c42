#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/imaging/Image.h"
#include "platform/ui/HostedView.h"

namespace Quellora::platform::ui {

class ImagePickerController;

enum class ImagePickerSourceType { photoLibrary = 0, camera = 1, savedPhotosAlbum = 2 };

// What a pick hands over: the unedited picture, when there is one.
struct ImagePickerInfo {
  std::optional<imaging::Image> originalImage;
};

class ImagePickerDelegate {
 public:
  virtual ~ImagePickerDelegate() = default;
  virtual void imagePickerController(ImagePickerController& picker, const ImagePickerInfo& info) = 0;
  virtual void imagePickerControllerDidCancel(ImagePickerController& picker) = 0;
};

// Where a picker's picture comes from. begin runs once, on the main thread; the
// backend answers through finishPicking or cancel, on the main thread.
class ImagePickerBackend {
 public:
  virtual ~ImagePickerBackend() = default;
  virtual void begin(const std::shared_ptr<ImagePickerController>& picker) = 0;
};

// The system picker as a hosted view: it shows nothing of its own and tells its
// delegate what its backend picked. It never dismisses itself.
class ImagePickerController final : public HostedView, public std::enable_shared_from_this<ImagePickerController> {
 public:
  explicit ImagePickerController(std::shared_ptr<ImagePickerBackend> backend);

  ImagePickerSourceType sourceType = ImagePickerSourceType::camera;
  std::weak_ptr<ImagePickerDelegate> delegate;
  bool allowsEditing = false;

  // Starts the backend (once).
  void start();
  void finishPicking(const ImagePickerInfo& info);
  void cancel();

 private:
  std::shared_ptr<ImagePickerBackend> backend_;
  bool started_ = false;
};

// One photo from the back wide-angle camera of the camera stand-in; no camera
// (or no access) cancels.
std::shared_ptr<ImagePickerBackend> makeCameraPickerBackend();

// A backend the caller drives: what it picks or cancels reaches the picker it began with.
class ScriptedPickerBackend final : public ImagePickerBackend {
 public:
  void begin(const std::shared_ptr<ImagePickerController>& picker) override { picker_ = picker; }
  bool hasBegun() const { return !picker_.expired(); }
  void pick(ImagePickerInfo info);
  void cancel();

 private:
  std::weak_ptr<ImagePickerController> picker_;
};

}  // namespace Quellora::platform::ui
