/*
 * Implements the themed image view. setIcon loads the named image from the main bundle's assets,
 * decodes it and shows it in template rendering at the theme's medium icon size; updateTheme only
 * swaps the theme and the tint. Both first pass through refuses, so a null theme leaves every
 * field untouched. intrinsicSize prefers the frame's size once either dimension is set.
 */
#include "theme/ThemedIconView.h"

#include <fstream>
#include <iterator>

#include "platform/Services.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Console.h"
#include "platform/imaging/ImageCodec.h"
#include "quellora/Bytes.h"

namespace Quellora {

namespace {
// UIImage(named:): the host bundle's image of that key.
std::optional<platform::imaging::Image> hostImage(const std::string& name) {
  const auto bundle = platform::Services::current().mainBundle();
  // Each missing step (no main bundle, no asset of that name, bytes the codec rejects) yields
  // nullopt. setIcon then returns after storing category and theme, keeping the previous image and
  // frame.
  if (!bundle) return std::nullopt;
  const auto file = bundle->assets().image(name);
  if (!file) return std::nullopt;
  std::ifstream in(file->path, std::ios::binary);
  const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return platform::imaging::ImageCodec::decode(bytes);
}
}  // namespace

ThemedIconView::ThemedIconView(platform::imaging::Image shown, std::optional<platform::imaging::Image> highlighted)
    : ImageView(std::move(shown)) {
  highlightedImage = std::move(highlighted);
}

bool ThemedIconView::refuses(const std::shared_ptr<const AppTheme>& theme) {
  if (theme) return false;
  platform::print("⚠️ ThemedIconView: No theme given; keeping the current one");
  return true;
}

void ThemedIconView::setIcon(const std::string& named, IconCategory category, std::shared_ptr<const AppTheme> theme) {
  if (refuses(theme)) return;
  iconCategory_ = category;
  iconTheme_ = std::move(theme);
  auto loaded = hostImage(named);
  if (!loaded) return;
  image = std::move(*loaded);
  templateRendering = true;
  // The frame becomes square. A theme whose medium icon size is 24 gives a 24×24 frame.
  frame.size = {iconTheme_->mediumIconSize(), iconTheme_->mediumIconSize()};
}

void ThemedIconView::updateTheme(std::shared_ptr<const AppTheme> theme) {
  if (refuses(theme)) return;
  iconTheme_ = std::move(theme);
  tintColor = iconTheme_->primaryIconColor();
}

std::optional<platform::ui::Size> ThemedIconView::intrinsicSize() const {
  // Only 0×0 counts as unsized. A 24×0 frame is still returned as it is rather than the image's
  // own size.
  if (frame.size.width > 0 || frame.size.height > 0) return frame.size;
  return ImageView::intrinsicSize();
}

}  // namespace Quellora
