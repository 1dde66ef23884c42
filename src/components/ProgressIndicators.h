#pragma once

#include "quellora/platform/ui/Color.h"
#include "platform/ui/ShapeStyle.h"
#include "platform/ui/View.h"

namespace Quellora {

// A ring filling clockwise from the top over `content`, with a bold percentage
// label. Its animatable value is the fraction: under an animated change the
// body is built again at each sampled fraction, so the arc sweeps, the label
// counts through the whole numbers between and its scale follows. Fractions
// are clamped to 0...1 for drawing (not a number: 0); the label keeps counting
// above 1 and shows 0% for a fraction that is not finite.
struct PercentageIndicator {
  // The track, the arc and the label, drawn from one fraction.
  struct CircularProgressView {
    double percentage;
    double fontSize;
    platform::ui::Color fontColor;
    platform::ui::Color borderColor1;
    platform::ui::LinearGradient borderColor2;
    double borderWidth;

    platform::ui::View body(platform::ui::Ctx& ctx) const;
  };

  double percentage;
  double fontSize;
  platform::ui::Color fontColor;
  platform::ui::Color borderColor1;
  platform::ui::LinearGradient borderColor2;
  double borderWidth;

  double animatableData() const { return percentage; }
  void setAnimatableData(double value) { percentage = value; }

  // `content` overlaid with a CircularProgressView of the current values.
  platform::ui::View body(const platform::ui::View& content) const;

  // The label's number: the fraction × 100 truncated toward zero (0.29 gives 28).
  static long long labelValue(double percentage);
  static double drawnFraction(double percentage);
};

// A disc in `backgroundColor` under a PercentageIndicator.
struct CircularProgress {
  double percentage;
  double fontSize;
  platform::ui::Color backgroundColor;
  platform::ui::Color fontColor;
  platform::ui::Color borderColor1;
  platform::ui::LinearGradient borderColor2;
  double borderWidth;

  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

// A bar taking the space offered; the gradient fill grows from the leading edge.
struct LinearProgress {
  // Background before foreground, unlike the members.
  LinearProgress(double fraction, platform::ui::Color background, platform::ui::LinearGradient foreground)
      : percentage(fraction), foregroundColor(std::move(foreground)), backgroundColor(std::move(background)) {}

  double percentage;
  platform::ui::LinearGradient foregroundColor;
  platform::ui::Color backgroundColor;

  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

}  // namespace Quellora
