/*
 * Scales fractional coordinates to absolute ones by multiplying x and width by size.width, and y
 * and height by size.height.
 */
#include "sdk/Scaling.h"

namespace Quellora {

platform::CGPoint scaled(const platform::CGPoint& point, const platform::CGSize& size) {
  return {point.x * size.width, point.y * size.height};
}

platform::CGRect scaled(const platform::CGRect& rect, const platform::CGSize& size) {
  return {scaled(rect.origin, size), {rect.size.width * size.width, rect.size.height * size.height}};
}

}  // namespace Quellora
