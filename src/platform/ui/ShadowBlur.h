#pragma once

#include <cstddef>
#include <cstdint>

namespace Quellora::platform::ui {

// Blurs an 8-bit alpha plane in place with three box passes each way, close to
// a Gaussian of standard deviation `sigma` pixels. Outside the plane is clear.
void blurAlpha(uint8_t* alpha, int width, int height, size_t stride, double sigma);

}  // namespace Quellora::platform::ui
