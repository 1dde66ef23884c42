#pragma once

#include <string>

#include "platform/ui/View.h"

namespace Quellora {

// The four face-capture tips under a header, in a two-column grid: no glasses,
// no hat, no mask, good lighting. Each tip row outlines its cells 0.4 pt in
// #A0CAFF; the header sits in the first column only. Cells are
// min(45 % of the screen width, 180) wide.
struct FaceTipsGrid {
  enum class Style {
    intro,  // 14 pt, up to 3 lines, the cell grows with its text
    retry,  // 16 pt, up to 2 lines, cells 50 pt high
  };
  static constexpr int borderColor = 0xA0CAFF;
  static constexpr double borderWidth = 0.4;

  std::string headerKey;
  Style style = Style::intro;
  double screenWidth = 0;

  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

}  // namespace Quellora
