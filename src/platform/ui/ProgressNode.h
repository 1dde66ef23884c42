#pragma once

#include <optional>

#include "quellora/platform/ui/Color.h"
#include "platform/ui/Node.h"

namespace Quellora::platform::ui {

// A progress view: without a value the platform's spinner (eight spokes fading
// behind a head that steps round eight times a second), 20 x 20; with a value a
// 4-pt track filled from the leading edge, as wide as offered. Both draw in the
// tint (gray spinner, blue bar when untinted).
class ProgressNode final : public Node {
 public:
  ProgressNode(std::optional<double> fraction, std::optional<Color> tintColor)
      : Node("ProgressView"), tint(std::move(tintColor)) {
    value = fraction;
  }
  void draw(Canvas& canvas) const override;

  std::optional<Color> tint;

 protected:
  Size measure(const Proposal& p) override;

 private:
  void drawSpinner(Canvas& canvas) const;
  void drawBar(Canvas& canvas, double fraction) const;
};

}  // namespace Quellora::platform::ui
