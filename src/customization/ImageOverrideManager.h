#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "quellora/CacheStatistics.h"
#include "customization/ImageLoader.h"
#include "quellora/SDKImageOverrides.h"
#include "quellora/platform/foundation/ObservableObject.h"
#include "quellora/platform/foundation/Published.h"

namespace Quellora {

// Decides the image of a slot: the installed record's source, else (or when the
// source fails and fallback is on) the slot's built-in default image. Also runs
// the preload of the record with published progress, and cache upkeep.
class ImageOverrideManager : public platform::ObservableObject,
                             public std::enable_shared_from_this<ImageOverrideManager> {
 public:
  using Completion = ImageLoader::Completion;

  static ImageOverrideManager& shared();
  static void resetForTesting();

  platform::Published<std::optional<SDKImageOverrides>> configuration{std::nullopt, *this};
  // Items finished ÷ items of the current preload; never falls during one preload.
  platform::Published<double> preloadProgress{0.0, *this};
  platform::Published<bool> isPreloading{false, *this};

  void setOverrides(const SDKImageOverrides& overrides) { setConfiguration(overrides); }
  void setConfiguration(const SDKImageOverrides& overrides);
  void clearOverrides();
  void setLogging(bool enabled) { enableLogging_.store(enabled); }

  void loadImage(const std::string& key, Completion completion);
  // Waits for loadImage's answer as ImageLoader::loadImageAsync does; throws ImageLoadingError.
  ImageLoader::Image loadImageAsync(const std::string& key);
  void preloadImages();
  void cancelPreloading();

  void clearCache(std::function<void(bool)> completion = {});
  void clearExpiredCache(std::function<void(int64_t)> completion = {});
  void getCacheStatistics(std::function<void(CacheStatistics)> completion);

  // A progress as a whole percentage, cut toward zero (0 for what is not a sensible number).
  static long long progressPercent(double progress);
  std::string getDebugInfo() const;
  void printDebugInfo() const;

  // The 33 slot keys with their record fields, and the 13 default image names.
  static const std::map<std::string, SDKImageOverrides::Source SDKImageOverrides::*>& slotFields();
  static const std::map<std::string, std::string>& defaultImages();

  ImageOverrideManager(const ImageOverrideManager&) = delete;
  ImageOverrideManager& operator=(const ImageOverrideManager&) = delete;
  ~ImageOverrideManager() override = default;

 private:
  ImageOverrideManager() = default;
  std::optional<std::string> getOverrideSource(const SDKImageOverrides& record, const std::string& key) const;
  void loadDefaultImage(const std::string& key, Completion completion);

  std::atomic<bool> enableLogging_{false};
  std::atomic<uint64_t> preloadRun_{0};  // the preload whose reports count
};

}  // namespace Quellora
