/*
 * Maps EXIF orientations to the platform's codes and turns sizes, points and boxes from the stored
 * picture into the displayed one. Points are fractions with a top-left origin, and
 * orientedLowerLeftBox builds on orientedPoint by mapping two opposite corners, then flipping to a
 * lower-left origin.
 */
#include "platform/imaging/Orientation.h"

#include <algorithm>

namespace Quellora::platform::imaging {

int rawValue(Orientation orientation) {
  switch (orientation) {
    case Orientation::up: return 0;
    case Orientation::down: return 1;
    case Orientation::left: return 2;
    case Orientation::right: return 3;
    case Orientation::upMirrored: return 4;
    case Orientation::downMirrored: return 5;
    case Orientation::leftMirrored: return 6;
    case Orientation::rightMirrored: return 7;
  }
  // A value outside the eight named ones matches no case and falls through to 0, the code for up.
  return 0;
}

// Relies on the enum's EXIF values: leftMirrored (5) through left (8) are the turned ones.
bool swapsAxes(Orientation orientation) { return static_cast<int>(orientation) >= 5; }

CGSize orientedSize(CGSize stored, Orientation orientation) {
  return swapsAxes(orientation) ? CGSize{stored.height, stored.width} : stored;
}

CGPoint orientedPoint(CGPoint p, Orientation orientation) {
  switch (orientation) {
    case Orientation::up: return p;
    case Orientation::upMirrored: return {1 - p.x, p.y};
    case Orientation::down: return {1 - p.x, 1 - p.y};
    case Orientation::downMirrored: return {p.x, 1 - p.y};
    case Orientation::leftMirrored: return {p.y, p.x};
    case Orientation::right: return {1 - p.y, p.x};
    case Orientation::rightMirrored: return {1 - p.y, 1 - p.x};
    case Orientation::left: return {p.y, 1 - p.x};
  }
  return p;
}

CGRect orientedLowerLeftBox(CGRect stored, Orientation orientation) {
  const CGPoint a = orientedPoint(stored.origin, orientation);
  const CGPoint b = orientedPoint({stored.origin.x + stored.size.width, stored.origin.y + stored.size.height},
                                  orientation);
  const double left = std::min(a.x, b.x);
  const double top = std::min(a.y, b.y);
  const double width = std::max(a.x, b.x) - left;
  const double height = std::max(a.y, b.y) - top;
  // Example: a stored box at (0.1, 0.2) sized 0.3 x 0.4 under up gives corners (0.1, 0.2) and
  // (0.4, 0.6), so top 0.2 and height 0.4, and the lower-left origin's y is 1 - 0.2 - 0.4 = 0.4.
  return {{left, 1 - top - height}, {width, height}};
}

}  // namespace Quellora::platform::imaging
