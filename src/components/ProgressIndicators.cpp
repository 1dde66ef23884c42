/*
 * Draws circular and linear progress. PercentageIndicator is a modifier that overlays a
 * CircularProgressView on content, and CircularProgress puts a filled disc under it.
 * LinearProgress draws a bar inside a geometry reader. Both shapes clamp their fraction through
 * drawnFraction, while the label takes its number from labelValue.
 */
#include "components/ProgressIndicators.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/ui/Text.h"
#include "platform/ui/Views.h"

namespace Quellora {
using namespace platform::ui;

double PercentageIndicator::drawnFraction(double percentage) {
  // NaN would pass through std::clamp unchanged, so it is mapped to 0 first. Infinities clamp to 0
  // or 1.
  return std::isnan(percentage) ? 0 : std::clamp(percentage, 0.0, 1.0);
}

long long PercentageIndicator::labelValue(double percentage) {
  if (!std::isfinite(percentage)) return 0;
  // Example: 1.5 gives 150 and -0.2 gives -20. Infinite or NaN input already returned 0 above.
  const double hundredths = percentage * 100;
  // Half the maximum is used as the bound so the double stays inside the range a long long can
  // hold after the cast.
  constexpr double limit = static_cast<double>(std::numeric_limits<long long>::max() / 2);
  return static_cast<long long>(std::clamp(hundredths, -limit, limit));
}

View PercentageIndicator::body(const View& content) const {
  return content.overlay(
      View(CircularProgressView{percentage, fontSize, fontColor, borderColor1, borderColor2, borderWidth}));
}

View PercentageIndicator::CircularProgressView::body(Ctx&) const {
  const double fraction = drawnFraction(percentage);
  // Padding by half the line width keeps the stroke, which is centred on the circle's edge, inside
  // the frame.
  View track = Circle()
                   .stroke(borderColor1, {.lineWidth = borderWidth})
                   .opacity(0.3)
                   .padding(borderWidth / 2)
                   .testId("PercentageIndicator.track");
  // The gradient fills the whole area and is masked by the trimmed circle. The 270-degree rotation
  // moves the start of the trim to the top.
  View arc = View(borderColor2)
                 .mask(Circle()
                           .trim(0, fraction)
                           .stroke(Color::black(), {.lineWidth = borderWidth,
                                                    .lineCap = LineCap::round,
                                                    .lineJoin = LineJoin::round})
                           .rotationEffect(270)
                           .padding(borderWidth / 2))
                 .testId("PercentageIndicator.arc");
  // Fraction 0.45 gives the label 45%. Its scale runs from 0.9 at fraction 0 to 1.4 at fraction 1.
  View label = View(Text(LocalizedKey{"%lld%%", BundleKind::host, "Localizable", {labelValue(percentage)}})
                        .foregroundColor(fontColor)
                        .font(Font::system(fontSize))
                        .fontWeight(FontWeight::bold))
                   .scaleEffect(fraction / 2 + 0.9)
                   .testId("PercentageIndicator.label");
  return ZStack(Alignment::center(), {track, arc, label});
}

View CircularProgress::body(Ctx&) const {
  return Circle().fill(backgroundColor).modifier(
      PercentageIndicator{percentage, fontSize, fontColor, borderColor1, borderColor2, borderWidth});
}

View LinearProgress::body(Ctx&) const {
  const double fraction = PercentageIndicator::drawnFraction(percentage);
  // Copies are captured so the geometry closure owns its colours rather than referring to this.
  auto foreground = foregroundColor;
  auto background = backgroundColor;
  return ZStack(Alignment::center(),
                {GeometryReader([fraction, foreground, background](const GeometryProxy& proxy) {
                  const double w = proxy.size.width;
                  const double h = proxy.size.height;
                  // Corners are a seventh of the width: 210 points gives 30. The fill is w x
                  // fraction wide from the top leading corner, so 200 x 0.25 = 50 points.
                  return ZStack(Alignment::topLeading(),
                                {View(background)
                                     .frame({.width = w, .height = h})
                                     .cornerRadius(w / 7)
                                     .opacity(0.5)
                                     .shadow(1)
                                     .testId("LinearProgress.track"),
                                 View(foreground)
                                     .mask(RoundedRectangle(w / 7))
                                     .frame({.width = std::min(w * fraction, w), .height = h})
                                     .testId("LinearProgress.fill")});
                })});
}

}  // namespace Quellora
