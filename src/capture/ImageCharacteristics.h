#pragma once

namespace Quellora {

// Brightness, contrast and noise level of one image.
struct ImageCharacteristics {
  float brightness = 0;
  float contrast = 0;
  float noiseLevel = 0;
};

}  // namespace Quellora
