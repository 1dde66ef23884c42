/*
 * Builds views that show the override image for a named slot. body keeps the load outcome in view
 * state and shows the placeholder while it is null. Its task, on the main queue, asks
 * ImageOverrideManager to load imageKey and stores the result; the outcome then selects the image,
 * the error view or brokenImage. The slot factories fix imageKey and a size, and
 * ImagePreloadProgressView observes the manager and shows its preload progress.
 */
#include "customization/SDKAsyncImageView.h"

#include <memory>

#include "customization/ImageOverrideManager.h"
#include "platform/Services.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"

namespace Quellora {

using namespace platform::ui;
using Outcome = std::shared_ptr<const ImageLoader::Result>;

View SDKAsyncImageView::defaultPlaceholder() { return ProgressView(); }

View SDKAsyncImageView::brokenImage() {
  return Image::symbol("exclamationmark.triangle").foregroundColor(Color::system("secondaryLabel")).testId("broken-image");
}

View SDKAsyncImageView::body(Ctx& ctx) const {
  auto outcome = ctx.state<Outcome>("outcome", nullptr);  // null while loading
  View content = placeholder();
  if (const Outcome result = outcome.get()) {
    // A result that holds an Image without a bitmap is neither branch here. It falls to the last
    // branch and is treated as invalidImageData.
    if (const auto* image = std::get_if<ImageLoader::Image>(result.get()); image && image->bitmap()) {
      // The bitmap is copied into a new shared object for the image view. `fill` selects filling,
      // otherwise the image fits.
      content = Image::bitmap(std::make_shared<const platform::imaging::Bitmap>(*image->bitmap()), image->scale())
                    .resizable()
                    .aspectRatio(std::nullopt, fill);
    } else if (const auto* error = std::get_if<ImageLoadingError>(result.get())) {
      content = errorView ? errorView(*error) : brokenImage();
    } else {
      content = errorView ? errorView(ImageLoadingError(ImageLoadingError::Kind::invalidImageData)) : brokenImage();
    }
  }
  // The state handle and key are captured by value so the callback can outlive this body call. The
  // token is not consulted, so once queued, the load and its state update run through.
  return content.task([outcome, key = imageKey](CancelToken) {
    platform::Services::current().mainQueue()->async([outcome, key] {
      ImageOverrideManager::shared().loadImage(key, [outcome](const ImageLoader::Result& result) {
        outcome.set(std::make_shared<const ImageLoader::Result>(result));
      });
    });
  });
}

View SDKAsyncImageView::frame(std::optional<double> width, std::optional<double> height) const {
  return View(*this).frame({.width = width, .height = height, .alignment = Alignment::center()});
}

View SDKAsyncImageView::cornerRadius(double radius) const {
  return View(*this).clipShape(RoundedRectangle(radius, CornerStyle::continuous));
}

namespace {
// Only the key is set; fill, placeholder and errorView keep their defaults.
SDKAsyncImageView slot(std::string key) {
  SDKAsyncImageView view;
  view.imageKey = std::move(key);
  return view;
}
}  // namespace

// Only the height is fixed, so the width follows the logo's aspect.
View SDKAsyncImageView::brandLogo(double height) { return slot("brand_logo").frame(std::nullopt, height); }
View SDKAsyncImageView::faceOverlay() { return slot("face_overlay"); }
View SDKAsyncImageView::passportOverlay() { return slot("passport_overlay"); }
View SDKAsyncImageView::stateIdFrontOverlay() { return slot("stateid_front_overlay"); }
View SDKAsyncImageView::stateIdBackOverlay() { return slot("stateid_back_overlay"); }
View SDKAsyncImageView::successIcon(double size) { return slot("success_icon").frame(size, size); }
View SDKAsyncImageView::errorIcon(double size) { return slot("error_icon").frame(size, size); }

View ImagePreloadProgressView::body(Ctx& ctx) const {
  auto& manager = ImageOverrideManager::shared();
  ctx.observe(manager);
  // Nothing is drawn unless the manager reports it is preloading.
  if (!manager.isPreloading.value()) return EmptyView();
  const double progress = manager.preloadProgress.value();
  const Color secondary = Color::system("secondaryLabel");
  return VStack({.spacing = 12},
                {ProgressView(progress),
                 Text(LocalizedKey{"Loading images...", BundleKind::host}).font(Font::textStyle(TextStyle::caption)).foregroundColor(secondary),
                 Text(LocalizedKey{"%lld%%", BundleKind::host, "Localizable", {ImageOverrideManager::progressPercent(progress)}})
                     .font(Font::textStyle(TextStyle::caption2))
                     .foregroundColor(secondary)})
      .padding()
      .background(Rectangle().fill(Color::system("systemBackground")))
      .cornerRadius(12)
      .shadow(4);
}

}  // namespace Quellora
