#include "components/AnimatedGIFOverlay.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "capture/AnimatedImageFrames.h"
#include "platform/Services.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/HostedView.h"
#include "platform/ui/ImageView.h"
#include "quellora/LogManager.h"

namespace Quellora {
using namespace platform::ui;

namespace {
constexpr const char* source = "AnimatedGIFOverlay";

// Takes whatever size it is offered and fits each frame into it.
class FittingImageView final : public ImageView {
 public:
  std::optional<Size> intrinsicSize() const override { return std::nullopt; }
};

// On the main queue: the frames, one pass lasting frames x speed, looping.
void install(ImageView& view, std::vector<platform::imaging::Image> frames, double speed) {
  view.animationDuration = static_cast<double>(frames.size()) * speed;
  view.animationImages = std::move(frames);
  if (speed > 0) {
    view.startAnimating(platform::Services::current().clock()->now());
  } else if (!view.animationImages.empty()) {
    view.image = view.animationImages.front();
  }
}

// The frames of the bundle's data set `name`; absent (with the error line) when there
// is no such data set or it is no image.
std::optional<std::vector<platform::imaging::Image>> decode(const std::string& name,
                                                            const std::shared_ptr<const platform::Bundle>& bundle) {
  std::optional<Bytes> data = bundle ? bundle->assets().data(name) : std::nullopt;
  auto frames = data ? extractFrames(*data) : std::nullopt;
  if (!frames) logDebug("Error: GIF file '" + name + "' not found in SDK bundle", source);
  return frames;
}

// On the global queue. The work item owns the view until the main queue has run
// the install, so a view removed meanwhile is still a valid (unseen) target.
void load(std::shared_ptr<ImageView> view, std::string name, double speed,
          std::shared_ptr<const platform::Bundle> bundle) {
  auto frames = decode(name, bundle);
  if (!frames) return;
  platform::Services::current().mainQueue()->async(
      [view = std::move(view), frames = std::move(*frames), speed]() mutable {
        install(*view, std::move(frames), speed);
        view->setNeedsDisplay();
      });
}
}  // namespace

View AnimatedGIFOverlay::body(Ctx&) const {
  RepresentableSpec spec;
  spec.make = [name = gifName, speed = speed, beforeShown = decodedBeforeShown](const RepresentableContext&) {
    auto view = std::make_shared<FittingImageView>();
    // The kit's own bundle, not the host's.
    auto bundle = platform::Services::current().kitBundle();
    if (beforeShown) {
      if (auto frames = decode(name, bundle)) install(*view, std::move(*frames), speed);
    } else {
      platform::Services::current().globalQueue()->async(
          [view, name, speed, bundle = std::move(bundle)] { load(view, name, speed, bundle); });
    }
    return std::static_pointer_cast<HostedView>(view);
  };
  return Representable(std::move(spec)).testId("AnimatedGIFOverlay");
}

}  // namespace Quellora
