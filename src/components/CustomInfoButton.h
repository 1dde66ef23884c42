#pragma once

#include <string>

#include "platform/ui/View.h"

namespace Quellora {

// The white hint pill over the camera picture: the kit's "informational_icon" and
// the label verbatim in bold black, two lines at most (shrinking to 60 %, then
// cut). Tapping it runs nothing. Every construction prints one console line with
// the label and its length in characters; isSecondary and isLandScape change
// nothing on screen.
class CustomInfoButton {
 public:
  CustomInfoButton(std::string buttonLabel, bool isSecondary, bool isLandScape = false, double topPadding = 0);

  // The console line a construction prints.
  static std::string creationLine(const std::string& buttonLabel, bool isSecondary);

  platform::ui::View body(platform::ui::Ctx& ctx) const;

  std::string buttonLabel;
  bool isSecondary;
  bool isLandScape;
  double topPadding;
};

}  // namespace Quellora
