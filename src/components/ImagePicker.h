#pragma once

#include <memory>
#include <optional>

#include "platform/imaging/Image.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

namespace Quellora {

// The picker's delegate: a picked picture is written to `image`, then `isShown`
// is cleared; a cancel clears only `isShown`. It never dismisses the picker.
class ImagePickerCoordinator final : public platform::ui::ImagePickerDelegate {
 public:
  ImagePickerCoordinator(platform::ui::Binding<std::optional<platform::imaging::Image>> image,
                         platform::ui::Binding<bool> isShown);

  void imagePickerController(platform::ui::ImagePickerController& picker,
                             const platform::ui::ImagePickerInfo& info) override;
  void imagePickerControllerDidCancel(platform::ui::ImagePickerController& picker) override;

  platform::ui::Binding<std::optional<platform::imaging::Image>> image;
  platform::ui::Binding<bool> isShown;
};

// The system picker inside a screen. The camera source takes one photo from the
// camera stand-in unless `backend` says otherwise; other sources need a backend.
struct ImagePicker {
  platform::ui::Binding<std::optional<platform::imaging::Image>> image;
  platform::ui::Binding<bool> isShown;
  platform::ui::ImagePickerSourceType sourceType = platform::ui::ImagePickerSourceType::camera;
  std::shared_ptr<platform::ui::ImagePickerBackend> backend = nullptr;

  std::shared_ptr<ImagePickerCoordinator> makeCoordinator() const;
  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

}  // namespace Quellora
