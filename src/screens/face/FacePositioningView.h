#pragma once

#include <optional>
#include <string>

#include "platform/ui/View.h"

namespace Quellora {

// The positioning guide: for "Phone Up", "Phone Down", "Face Up" and "Face Down"
// (exactly) its own animation at 0.03 s per frame in a 300 x 300 point frame;
// nothing, taking no space, for any other direction. A new direction gets a new
// animated view.
struct FacePositioningView {
  static constexpr double frameSeconds = 0.03;
  static constexpr double side = 300;

  std::string direction;

  // The GIF data set of a direction, if it has one.
  static std::optional<std::string> gifName(const std::string& direction);

  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

}  // namespace Quellora
