/*
 * Keeps the installed override record and answers image requests by slot key. The record's source
 * for the key goes through ImageLoader; when no source is set, or it fails with fallback on, the
 * slot's built-in asset name goes through loadFromAsset instead. Installing a record also pushes
 * its cache duration and its caching, fallback and insecure-http switches into the shared
 * ImageCache and ImageLoader, and may start a preload. Preload reports hop to the main queue and
 * are applied only while preloadRun_ still equals the number taken at their start, so cancelling
 * silences older runs. Cache upkeep calls pass straight through to ImageCache.
 */
#include "customization/ImageOverrideManager.h"

#include <mutex>

#include "customization/ImageCache.h"
#include "customization/ImagePreloader.h"
#include "platform/Services.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"

namespace Quellora {

namespace {
std::mutex instanceMutex;
// Held by a shared_ptr so that shared_from_this and weak_from_this work inside the manager's
// callbacks.
std::shared_ptr<ImageOverrideManager> instance;

const char* trueFalse(bool value) { return value ? "true" : "false"; }
const char* enabled(bool value) { return value ? "enabled" : "disabled"; }
}  // namespace

ImageOverrideManager& ImageOverrideManager::shared() {
  std::lock_guard lock(instanceMutex);
  if (!instance) instance.reset(new ImageOverrideManager());
  return *instance;
}

// The fresh manager has no record and no preload state; settings already pushed into ImageLoader
// and ImageCache stay as they were.
void ImageOverrideManager::resetForTesting() {
  std::lock_guard lock(instanceMutex);
  instance.reset(new ImageOverrideManager());
}

// Maps each slot key to a pointer-to-member of the record, so getOverrideSource reads any of the
// 33 slots with one lookup; the map is built once, on first call.
const std::map<std::string, SDKImageOverrides::Source SDKImageOverrides::*>& ImageOverrideManager::slotFields() {
  using O = SDKImageOverrides;
  static const std::map<std::string, O::Source O::*> fields = {
      {"face_overlay", &O::faceOverlay}, {"face_up_gif", &O::faceUpGif}, {"face_down_gif", &O::faceDownGif},
      {"phone_up_gif", &O::phoneUpGif}, {"phone_down_gif", &O::phoneDownGif}, {"passport_overlay", &O::passportOverlay},
      {"stateid_front_overlay", &O::stateIdFrontOverlay}, {"stateid_back_overlay", &O::stateIdBackOverlay},
      {"passport_animation", &O::passportAnimationGif}, {"stateid_animation", &O::stateIdAnimationGif},
      {"back_button", &O::backButtonIcon}, {"camera_button", &O::cameraButtonIcon}, {"scan_face_icon", &O::scanFaceIcon},
      {"doc_scan_icon", &O::docScanIcon}, {"done_icon", &O::doneIcon}, {"success_icon", &O::successIcon},
      {"failed_icon", &O::failedIcon}, {"error_icon", &O::errorIcon}, {"system_error_icon", &O::systemErrorIcon},
      {"approval_icon", &O::approvalIcon}, {"approval_request_icon", &O::approvalRequestIcon},
      {"declined_icon", &O::declinedIcon}, {"cross_platform_image", &O::crossPlatformImage},
      {"cross_device_image", &O::crossDeviceImage}, {"processing_image", &O::processingImage},
      {"no_glasses_icon", &O::noGlassesIcon}, {"no_hat_icon", &O::noHatIcon}, {"no_mask_icon", &O::noMaskIcon},
      {"good_light_icon", &O::goodLightIcon}, {"brand_logo", &O::brandLogo}, {"brand_image", &O::brandImage},
      {"passport_icon", &O::passportIcon}, {"stateid_icon", &O::stateIdIcon}};
  return fields;
}

// Only 13 slots have a built-in asset, and face_up_gif and face_down_gif share one asset name; any
// other key ends in assetNotFound in loadDefaultImage.
const std::map<std::string, std::string>& ImageOverrideManager::defaultImages() {
  static const std::map<std::string, std::string> names = {
      {"face_overlay", "face_overlay"}, {"face_up_gif", "face_rotation"}, {"face_down_gif", "face_rotation"},
      {"passport_overlay", "passport_overlay"}, {"stateid_front_overlay", "state_id_front_overlay"},
      {"stateid_back_overlay", "state_id_back_overlay"}, {"back_button", "arrow_left"},
      {"success_icon", "img_success"}, {"failed_icon", "img_failed"}, {"error_icon", "error_icon"},
      {"brand_logo", "logo_ios"}, {"passport_icon", "passport_icon"}, {"stateid_icon", "img_group"}};
  return names;
}

// The cache duration and loader switches are set before preloadImages() runs, so the preload
// already uses the new caching and insecure-http settings.
void ImageOverrideManager::setConfiguration(const SDKImageOverrides& overrides) {
  configuration.set(overrides);
  ImageCache::shared().setCacheDuration(overrides.cacheDurationMs);
  ImageLoader::shared().setEnableCaching(overrides.enableCaching);
  ImageLoader::shared().setEnableFallback(overrides.enableFallback);
  ImageLoader::shared().setAllowInsecureHTTP(overrides.allowInsecureHTTP);
  if (overrides.preloadImages) preloadImages();
  // Only these summary lines depend on setLogging; the warnings and results printed elsewhere in
  // the manager appear regardless.
  if (!enableLogging_.load()) return;
  platform::print("⚙️ ImageOverrideManager: Configuration updated");
  platform::print(std::string("   Caching: ") + trueFalse(overrides.enableCaching));
  platform::print(std::string("   Fallback: ") + trueFalse(overrides.enableFallback));
  platform::print(std::string("   Preload: ") + trueFalse(overrides.preloadImages));
  platform::print("   Override count: " + std::to_string(overrides.overrideCount()));
}

void ImageOverrideManager::clearOverrides() {
  configuration.set(std::nullopt);
  // The record is dropped at once while the cache is emptied asynchronously; the captured shared
  // pointer keeps the manager alive until the cache answers.
  ImageCache::shared().clearAll([self = shared_from_this()](bool cleared) {
    if (self->enableLogging_.load())
      platform::print(std::string("🧹 ImageOverrideManager: All overrides cleared (cache cleared: ") + trueFalse(cleared) + ")");
  });
}

std::optional<std::string> ImageOverrideManager::getOverrideSource(const SDKImageOverrides& record,
                                                                   const std::string& key) const {
  // A named slot wins over a custom override with the same key: the slot's optional is returned as
  // is, so an unset slot gives nullopt even when customOverrides holds that key.
  if (const auto slot = slotFields().find(key); slot != slotFields().end()) return record.*(slot->second);
  if (const auto custom = record.customOverrides.find(key); custom != record.customOverrides.end()) return custom->second;
  return std::nullopt;
}

void ImageOverrideManager::loadImage(const std::string& key, Completion completion) {
  // The record is copied, so the source and the fallback switch stay those of the record at call
  // time even if setConfiguration runs before the loader answers.
  const auto record = configuration.value();
  const auto source = record ? getOverrideSource(*record, key) : std::nullopt;
  if (!source) return loadDefaultImage(key, std::move(completion));
  const bool fallback = record->enableFallback;
  std::weak_ptr<ImageOverrideManager> weak = weak_from_this();
  ImageLoader::shared().loadImage(*source, record->loadingStrategy(source),
                                  [weak, key, fallback, completion](const ImageLoader::Result& result) {
    // A success goes out unchanged; a failure is always logged, then retried from the slot's
    // default only when fallback was on and the manager still exists, otherwise the original error
    // is passed on.
    const auto* error = std::get_if<ImageLoadingError>(&result);
    if (!error) return completion(result);
    platform::print("⚠️ ImageOverrideManager: Failed to load override for '" + key + "': " + plainText(*error));
    auto self = weak.lock();
    if (fallback && self) return self->loadDefaultImage(key, completion);
    completion(result);
  });
}

void ImageOverrideManager::loadDefaultImage(const std::string& key, Completion completion) {
  const auto name = defaultImages().find(key);
  // A slot with no default answers assetNotFound carrying the slot key itself, without calling the
  // loader.
  if (name == defaultImages().end()) return completion(ImageLoadingError(ImageLoadingError::Kind::assetNotFound, key));
  ImageLoader::shared().loadFromAsset(name->second, [key, completion](const ImageLoader::Result& result) {
    if (const auto* error = std::get_if<ImageLoadingError>(&result)) {
      platform::print("⚠️ ImageOverrideManager: Default image not found for '" + key + "': " + plainText(*error));
    } else {
      platform::print("✅ ImageOverrideManager: Using default image for '" + key + "'");
    }
    completion(result);
  });
}

ImageLoader::Image ImageOverrideManager::loadImageAsync(const std::string& key) {
  return ImageLoader::awaitImage([&](Completion done) { loadImage(key, std::move(done)); });
}

// Only one preload runs at a time; a second call while one is active only prints. Each start takes
// a new run number, so reports of a cancelled run are ignored.
void ImageOverrideManager::preloadImages() {
  const auto record = configuration.value();
  if (!record) return platform::print("⚠️ ImageOverrideManager: No configuration to preload");
  if (isPreloading.value()) return platform::print("⏳ ImageOverrideManager: Already preloading");
  isPreloading.set(true);
  preloadProgress.set(0.0);
  const uint64_t run = ++preloadRun_;
  platform::print("📥 ImageOverrideManager: Starting image preload...");
  std::weak_ptr<ImageOverrideManager> weak = weak_from_this();
  auto main = platform::Services::current().mainQueue();
  ImagePreloader::shared().preloadFromConfiguration(
      *record,
      [weak, main, run](int64_t finished, int64_t total) {
        main->async([weak, finished, total, run] {
          auto self = weak.lock();
          if (self && self->preloadRun_.load() == run)
            self->preloadProgress.set(static_cast<double>(finished) / static_cast<double>(total));
        });
      },
      [weak, main, run](int64_t successes, int64_t failures) {
        main->async([weak, successes, failures, run] {
          auto self = weak.lock();
          if (!self || self->preloadRun_.load() != run) return;  // cancelled here, or superseded
          self->isPreloading.set(false);
          self->preloadProgress.set(1.0);
          platform::print("✅ ImageOverrideManager: Preload complete");
          platform::print("   Success: " + std::to_string(successes));
          platform::print("   Failed: " + std::to_string(failures));
        });
      });
}

// isPreloading is cleared directly, so a new preload may start before the cancelled run's loads
// have ended; their reports are then ignored by run number.
void ImageOverrideManager::cancelPreloading() {
  ++preloadRun_;  // the cancelled preload's later reports change nothing
  ImagePreloader::shared().cancelAll();
  isPreloading.set(false);
  preloadProgress.set(0.0);
  platform::print("🚫 ImageOverrideManager: Preloading cancelled");
}

void ImageOverrideManager::clearCache(std::function<void(bool)> completion) {
  // Only a successful clear is logged; the caller's completion, if any, gets the result either
  // way.
  ImageCache::shared().clearAll([completion](bool cleared) {
    if (cleared) platform::print("🧹 ImageOverrideManager: Cache cleared");
    if (completion) completion(cleared);
  });
}

void ImageOverrideManager::clearExpiredCache(std::function<void(int64_t)> completion) {
  // The count is logged on every answer, zero included.
  ImageCache::shared().clearExpiredDiskCache([completion](int64_t count) {
    platform::print("🧹 ImageOverrideManager: Cleared " + std::to_string(count) + " expired cache entries");
    if (completion) completion(count);
  });
}

void ImageOverrideManager::getCacheStatistics(std::function<void(CacheStatistics)> completion) {
  ImageCache::shared().getStatistics(std::move(completion));
}

// Lists the record's switches, or notes that none is set, then the preload state with progress as
// a whole percent.
std::string ImageOverrideManager::getDebugInfo() const {
  std::string text = "Image Override Manager Debug Info:\n\nConfiguration:\n";
  if (const auto record = configuration.value()) {
    text += "- Override count: " + std::to_string(record->overrideCount()) + "\n";
    text += std::string("- Caching: ") + enabled(record->enableCaching) + "\n";
    text += std::string("- Fallback: ") + enabled(record->enableFallback) + "\n";
    text += std::string("- Preload: ") + enabled(record->preloadImages) + "\n";
    text += "- Strategy: " + std::string(rawValue(record->defaultLoadingStrategy)) + "\n";
    text += "- Cache duration: " + std::to_string(record->cacheDurationMs / 1000) + "s\n";
  } else {
    text += "- No configuration set\n";
  }
  const long long shown = progressPercent(preloadProgress.value());
  text += "\nPreloading:\n";
  text += std::string("- Active: ") + trueFalse(isPreloading.value()) + "\n";
  text += "- Progress: " + std::to_string(shown) + "%";
  return text;
}

long long ImageOverrideManager::progressPercent(double progress) {
  const double percent = progress * 100.0;
  // The range test also fails for NaN, so NaN and infinities give 0 instead of an out-of-range
  // cast; 0.756 gives 75.6, cut to 75.
  return percent >= -1e15 && percent <= 1e15 ? static_cast<long long>(percent) : 0;
}

void ImageOverrideManager::printDebugInfo() const { platform::print(getDebugInfo()); }

}  // namespace Quellora
