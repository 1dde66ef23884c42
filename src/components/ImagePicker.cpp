/*
 * Bridges an image picker controller into the view tree. The coordinator holds the image and
 * visibility bindings and receives the picker's delegate calls. The body makes a representable
 * whose make step builds the controller, sets the coordinator as its delegate and starts it.
 */
#include "components/ImagePicker.h"

#include "platform/ui/HostedView.h"

namespace Quellora {
using namespace platform::ui;
using platform::imaging::Image;

ImagePickerCoordinator::ImagePickerCoordinator(Binding<std::optional<Image>> imageBinding, Binding<bool> isShownBinding)
    : image(std::move(imageBinding)), isShown(std::move(isShownBinding)) {}

void ImagePickerCoordinator::imagePickerController(ImagePickerController&, const ImagePickerInfo& info) {
  // A result without an original image leaves both bindings untouched, so the picker stays shown.
  if (!info.originalImage) return;
  // The picture first: a parent reacting to the flag sees it.
  image.set(info.originalImage);
  isShown.set(false);
}

// Cancelling only hides the picker; any image set earlier stays.
void ImagePickerCoordinator::imagePickerControllerDidCancel(ImagePickerController&) { isShown.set(false); }

std::shared_ptr<ImagePickerCoordinator> ImagePicker::makeCoordinator() const {
  return std::make_shared<ImagePickerCoordinator>(image, isShown);
}

View ImagePicker::body(Ctx&) const {
  // The struct is copied so the closures do not depend on the lifetime of this body value.
  auto self = *this;
  return Representable({
      .makeCoordinator = [self] { return std::static_pointer_cast<void>(self.makeCoordinator()); },
      .make = [self](const RepresentableContext& context) -> std::shared_ptr<HostedView> {
        auto chosen = self.backend;
        // A backend that is set is used as is; only the camera source gets a default camera
        // backend when none is set.
        if (!chosen && self.sourceType == ImagePickerSourceType::camera) chosen = makeCameraPickerBackend();
        auto picker = std::make_shared<ImagePickerController>(std::move(chosen));
        picker->sourceType = self.sourceType;
        // The delegate is the coordinator made by makeCoordinator, cast back from the
        // representable's type-erased pointer.
        picker->delegate = std::static_pointer_cast<ImagePickerCoordinator>(context.coordinator);
        picker->start();
        return picker;
      },
      .update = {},
      .dismantle = {},
  });
}

}  // namespace Quellora
