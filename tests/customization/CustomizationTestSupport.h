#pragma once

#include <functional>
#include <optional>

#include "customization/ImageCache.h"
#include "customization/ImageLoader.h"
#include "customization/ImageOverrideManager.h"
#include "customization/ImagePreloader.h"
#include "quellora/SDKImageOverrides.h"
#include "platform/imaging/Image.h"
#include "platform/imaging/PixelStore.h"
#include "testing/support/TestServices.h"

namespace Quellora::testing {

// A solid BGRA picture of the given size.
inline platform::imaging::Image solidImage(int width, int height, uint8_t blue = 40) {
  return platform::imaging::Image(platform::imaging::makeBitmap(cv::Mat(height, width, CV_8UC4, cv::Scalar(blue, 90, 200, 255))));
}

// A record with the usual settings: auto-detect, caching for an hour, fallback,
// no preload and no custom sources.
inline SDKImageOverrides usualOverrides() {
  return SDKImageOverrides(ImageLoadingStrategy::autoDetect, true, 3'600'000, true, false, {});
}

// Fresh image-layer singletons: cache, loader, preloader and override manager.
inline void resetImageLayer() {
  ImageCache::resetForTesting();
  ImageLoader::resetForTesting();
  ImagePreloader::resetForTesting();
  ImageOverrideManager::resetForTesting();
}

// Starts an operation whose completion comes on the main queue and runs the
// main queue until it has answered.
template <class T>
T awaitMain(TestServices& services, const std::function<void(std::function<void(T)>)>& start) {
  std::optional<T> result;
  start([&result](T value) { result = std::move(value); });
  services.mainQueue().runUntil([&result] { return result.has_value(); });
  return std::move(*result);
}

}  // namespace Quellora::testing
