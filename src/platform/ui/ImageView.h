#pragma once

#include <optional>
#include <vector>

#include "platform/imaging/Image.h"
#include "quellora/platform/ui/Color.h"
#include "platform/ui/HostedView.h"

namespace Quellora::platform::ui {

// A hosted image: the image (or the highlighted one), drawn as a template in its
// tint (its own, else the enclosing view's tint or foreground), or a frame
// animation: the frames shown in turn over `animationDuration`, looping.
class ImageView : public HostedView {
 public:
  explicit ImageView(imaging::Image shown = {}) : image(std::move(shown)) {}

  imaging::Image image;
  std::optional<imaging::Image> highlightedImage;
  bool isHighlighted = false;
  bool templateRendering = false;
  std::optional<Color> tintColor;

  // A box of this size centred in the rect the view is drawn in (as centring
  // constraints would place it); absent: the whole rect.
  std::optional<Size> centeredSize;

  std::vector<imaging::Image> animationImages;
  double animationDuration = 0;  // 0: 1/30 s per frame

  void startAnimating(TimePoint now) { animationStart_ = now; }
  void stopAnimating() { animationStart_.reset(); }
  bool isAnimating() const { return animationStart_.has_value() && !animationImages.empty(); }
  // The frame shown at `t`, while animating.
  std::optional<size_t> frameIndex(TimePoint t) const;
  // The image shown at `t`.
  const imaging::Image& shownImage(TimePoint t) const;
  // Where the image is drawn inside `rect`.
  Rect imageRect(const Rect& rect) const;
  // The colour a template image is drawn in.
  Color effectiveTint() const;

  std::optional<Size> intrinsicSize() const override;
  std::optional<TimePoint> nextChange(TimePoint t) const override;
  void draw(cairo_t* cr, const Rect& rect, TimePoint t) const override;
  void environmentChanged(const EnvironmentValues& environment) override;

 private:
  double secondsPerFrame() const;

  std::optional<TimePoint> animationStart_;
  Color inheritedTint_ = Color::blue();
};

}  // namespace Quellora::platform::ui
