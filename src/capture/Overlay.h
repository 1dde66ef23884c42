#pragma once

namespace Quellora {

// Where a capture screen draws its document frame, in design-canvas points.
struct Overlay {
  double top = 0;
  double bottom = 0;
  double leftSide = 0;
  double rightSide = 0;
  bool operator==(const Overlay&) const = default;
};

}  // namespace Quellora
