#pragma once

#include "platform/foundation/Geometry.h"

namespace Quellora::platform::imaging {

// How stored pixels are turned for display; the values are the EXIF tag's.
enum class Orientation : int {
  up = 1,
  upMirrored = 2,
  down = 3,
  downMirrored = 4,
  leftMirrored = 5,
  right = 6,
  rightMirrored = 7,
  left = 8,
};

// The platform image's orientation code: up 0, down 1, left 2, right 3, then
// the mirrored four in the same order (4 to 7).
int rawValue(Orientation orientation);
// Orientations 5-8 swap width and height.
bool swapsAxes(Orientation orientation);
CGSize orientedSize(CGSize stored, Orientation orientation);
// A point given as fractions (0...1, origin top left) of the stored picture,
// as fractions of the turned picture (origin top left).
CGPoint orientedPoint(CGPoint stored, Orientation orientation);
// The bounding box of a stored-fraction rectangle (origin top left) in the
// turned picture, origin lower left, as fractions.
CGRect orientedLowerLeftBox(CGRect stored, Orientation orientation);

}  // namespace Quellora::platform::imaging
