#pragma once

#include <functional>
#include <optional>
#include <string>

#include "quellora/ImageLoadingError.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/View.h"

namespace Quellora {

// The image of one slot, asked of ImageOverrideManager each time the view
// appears: the placeholder while loading, then the image; after a failure the
// error view, else a static broken-image sign.
struct SDKAsyncImageView {
  using View = platform::ui::View;

  std::string imageKey;
  bool fill = false;  // content mode: fit unless set
  std::function<View()> placeholder = defaultPlaceholder;
  std::function<View(const ImageLoadingError&)> errorView;

  View body(platform::ui::Ctx& ctx) const;
  // This view in a centred frame; an absent side follows the content.
  View frame(std::optional<double> width, std::optional<double> height) const;
  // This view clipped to a rounded rectangle with continuous corners.
  View cornerRadius(double radius) const;

  static View defaultPlaceholder();
  // Shown after a failure when there is no error view.
  static View brokenImage();

  static View brandLogo(double height = 60);
  static View faceOverlay();
  static View passportOverlay();
  static View stateIdFrontOverlay();
  static View stateIdBackOverlay();
  static View successIcon(double size = 80);
  static View errorIcon(double size);
};

// The preload progress of ImageOverrideManager as a small card; nothing while idle.
struct ImagePreloadProgressView {
  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

}  // namespace Quellora
