#include "components/SuccessImageComponent.h"

#include "components/RelativeSize.h"
#include "platform/ui/Image.h"
#include "platform/ui/Views.h"

namespace Quellora {
using namespace platform::ui;

View SuccessImageComponent::body(Ctx&) const {
  // Looked up in the host's main bundle, not the kit's.
  return View(Image::hostAsset("img_success").resizable())
      .aspectRatio(std::nullopt, false)
      .frame({.width = viewRelativeWidth(315), .height = getRelativeHeight(313)})
      .clipped()
      .testId("SuccessImageComponent");
}

}  // namespace Quellora
