#pragma once

#include "platform/foundation/Geometry.h"

namespace Quellora {

// Maps coordinates given as fractions of `size` to absolute ones; no rounding or clamping.
platform::CGPoint scaled(const platform::CGPoint& point, const platform::CGSize& size);
platform::CGRect scaled(const platform::CGRect& rect, const platform::CGSize& size);

}  // namespace Quellora
