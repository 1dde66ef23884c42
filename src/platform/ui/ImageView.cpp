/*
 * Works out what an image view shows at a clock time: an animation frame while animating,
 * otherwise the highlighted or plain image. Frame timing comes from animationDuration, placement
 * from centeredSize, and tint from the view itself or from the hosting environment.
 */
#include "platform/ui/ImageView.h"

#include <cmath>

#include "platform/ui/Steps.h"

namespace Quellora::platform::ui {

namespace {
constexpr double defaultSecondsPerFrame = 1.0 / 30;
}  // namespace

double ImageView::secondsPerFrame() const {
  const double n = static_cast<double>(animationImages.size());
  // The duration is split evenly over the frames: 2 s over 4 images gives 0.5 s a frame. With no
  // duration, each frame lasts 1/30 s.
  return animationDuration > 0 ? animationDuration / n : defaultSecondsPerFrame;
}

std::optional<size_t> ImageView::frameIndex(TimePoint t) const {
  if (!isAnimating()) return std::nullopt;
  const double n = static_cast<double>(animationImages.size());
  return static_cast<size_t>(std::fmod(stepAt(*animationStart_, secondsPerFrame(), t), n));
}

std::optional<TimePoint> ImageView::nextChange(TimePoint t) const {
  // A single image never changes, so no next change is reported.
  if (!isAnimating() || animationImages.size() < 2) return std::nullopt;
  return nextStep(*animationStart_, secondsPerFrame(), t);
}

const imaging::Image& ImageView::shownImage(TimePoint t) const {
  if (auto index = frameIndex(t)) return animationImages[*index];
  if (isHighlighted && highlightedImage) return *highlightedImage;
  return image;
}

Rect ImageView::imageRect(const Rect& rect) const {
  if (!centeredSize) return rect;
  // Centres the fixed size in rect: 40 × 20 in 100 × 60 at the origin lands at (30, 20). A size
  // larger than rect gives negative offsets.
  return {{rect.origin.x + (rect.size.width - centeredSize->width) / 2,
           rect.origin.y + (rect.size.height - centeredSize->height) / 2},
          *centeredSize};
}

Color ImageView::effectiveTint() const { return tintColor.value_or(inheritedTint_); }

std::optional<Size> ImageView::intrinsicSize() const {
  // The first animation image sets the size even when the view is not animating.
  const imaging::Image& shown = !animationImages.empty() ? animationImages.front() : image;
  return shown.size();
}

void ImageView::environmentChanged(const EnvironmentValues& environment) {
  // The environment's tint, else its foreground colour, else blue; this is used when tintColor is
  // unset.
  inheritedTint_ = environment.get(env::tint).value_or(environment.get(env::foregroundColor).value_or(Color::blue()));
}

}  // namespace Quellora::platform::ui
