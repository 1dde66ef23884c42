#pragma once

#include <cstdint>
#include <vector>

#include "capture/ImageQualityCheck.h"
#include "platform/imaging/Image.h"

namespace Quellora {

// Developer tools for choosing the quality check's glare thresholds.

// Red dots (diameter max(sampleEvery, 5) points) over the picture at the
// given stored-pixel positions, saved as "glare_debug_<seconds since 1970>.jpg"
// in the Documents folder (mode 0600).
void createGlareVisualization(const platform::imaging::Image& image, const std::vector<GlarePosition>& glarePositions,
                              int64_t sampleEvery);

struct GlareThresholdResult {
  float luminance = 0;
  float area = 0;
  // True whenever the quality check (blur threshold 5.0) rejects the picture.
  bool glareDetected = false;
};

// Every pair of thresholds, luminance first, with a summary in the log.
std::vector<GlareThresholdResult> testGlareThresholds(const platform::imaging::Image& image,
                                                      const std::vector<float>& luminanceThresholds = {0.85f, 0.9f,
                                                                                                       0.95f, 0.98f},
                                                      const std::vector<float>& areaThresholds = {0.01f, 0.03f, 0.05f,
                                                                                                  0.1f});

// A PASS/FAIL matrix of luminance 0.75...0.95 by area 1...10 % in the log.
void tuneGlareParameters(const platform::imaging::Image& image);

}  // namespace Quellora
