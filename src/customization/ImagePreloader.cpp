/*
 * Runs preloads through ImageLoader and keeps preloadingTasks_, a registry from source text to the
 * Load under way, guarded by taskLock_. start() registers a source or, for batch items, attaches
 * the caller's completion to the Load already there. The loader's answer unregisters the Load only
 * if it is still the registered one, then gives the starter and every joined waiter the same
 * outcome. preloadBatch counts outcomes in a shared Batch and posts progress and totals to the
 * main queue; cancelAll() empties the registry and cancels each download by its source text.
 */
#include "customization/ImagePreloader.h"

#include "customization/ImageLoader.h"
#include "customization/ImageSourceText.h"
#include "platform/Services.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"

namespace Quellora {

namespace {

std::mutex instanceMutex;
// Held by a shared_ptr so that shared_from_this works in start and preloadBatch.
std::shared_ptr<ImagePreloader> instance;

// One batch's counts; the last item to finish reports the totals.
struct Batch {
  std::mutex lock;
  int64_t total = 0;
  int64_t finished = 0;
  int64_t successes = 0;
  int64_t failures = 0;
};

}  // namespace

ImagePreloader& ImagePreloader::shared() {
  std::lock_guard lock(instanceMutex);
  if (!instance) instance.reset(new ImagePreloader());
  return *instance;
}

void ImagePreloader::resetForTesting() {
  std::lock_guard lock(instanceMutex);
  instance.reset(new ImagePreloader());
}

// The queues are taken from the Services current at construction and kept for the preloader's
// life.
ImagePreloader::ImagePreloader() {
  auto& services = platform::Services::current();
  preloadQueue_ = platform::SerialQueue::create("com.quellora.imagepreloader", services.clock());
  mainQueue_ = services.mainQueue();
}

void ImagePreloader::preload(const std::string& source, ImageLoadingStrategy strategy, Completion completion) {
  start(source, strategy, std::move(completion), false);
}

void ImagePreloader::start(const std::string& source, ImageLoadingStrategy strategy, Completion completion, bool join) {
  std::shared_ptr<Load> load;
  {
    std::lock_guard lock(taskLock_);
    // try_emplace inserts an empty slot first; it is filled with a new Load only when the source
    // was absent, so a non-null load means this call owns the load.
    auto [entry, inserted] = preloadingTasks_.try_emplace(source);
    if (inserted) {
      entry->second = load = std::make_shared<Load>();
    } else if (join) {
      // Joining happens under the same lock that unregisters the Load, so a waiter is either added
      // before the swap below and answered, or finds the source gone and starts its own load.
      entry->second->joined.push_back(completion);
    }
  }
  // Log lines show the source without query, fragment or user info.
  const std::string shown = redactedURL(source);
  if (!load) {
    platform::print("⏳ ImagePreloader: Already preloading: " + shown);
    // A repeated plain preload answers false synchronously, on the calling thread.
    if (!join && completion) completion(false);
    return;
  }
  platform::print("📥 ImagePreloader: Starting preload: " + shown);
  auto self = shared_from_this();
  preloadQueue_->async([self, source, shown, strategy, load, completion = std::move(completion)] {
    ImageLoader::shared().loadImage(source, strategy, [self, source, shown, load, completion](const ImageLoader::Result& result) {
      std::vector<Completion> joined;
      {
        std::lock_guard lock(self->taskLock_);
        const auto entry = self->preloadingTasks_.find(source);
        // After cancelAll() and a fresh start of the same source, the registry may hold a newer
        // Load; only this call's own entry is erased, so the newer one stays registered.
        if (entry != self->preloadingTasks_.end() && entry->second == load) self->preloadingTasks_.erase(entry);
        joined.swap(load->joined);
      }
      // A loaded image counts as true; the image itself is not kept here.
      Result outcome = true;
      if (const auto* error = std::get_if<ImageLoadingError>(&result)) {
        platform::print("⚠️ ImagePreloader: Failed to preload: " + shown + " - " + plainText(*error));
        outcome = *error;
      } else {
        platform::print("✅ ImagePreloader: Preloaded: " + shown);
      }
      // The starter and joined waiters get one outcome, so a joined batch item counts as a success
      // or failure exactly as the starter does.
      if (completion) completion(outcome);
      for (const auto& waiter : joined) {
        if (waiter) waiter(outcome);
      }
    });
  });
}

void ImagePreloader::preloadBatch(const std::vector<std::string>& sources, ImageLoadingStrategy strategy,
                                  Progress progress, BatchCompletion completion) {
  // An empty list answers (0, 0) at once on the calling thread and reports no progress.
  if (sources.empty()) {
    if (completion) completion(0, 0);
    return;
  }
  platform::print("📦 ImagePreloader: Preloading batch of " + std::to_string(sources.size()) + " images");
  auto batch = std::make_shared<Batch>();
  batch->total = static_cast<int64_t>(sources.size());
  auto self = shared_from_this();
  for (const auto& source : sources) {
    // Items start with join on, so a repeated source, or one already under way, still answers each
    // of its items: for {a, a, b} total is 3 and finished reaches 3 once both loads end.
    start(source, strategy, [self, batch, progress, completion](const Result& result) {
      std::lock_guard lock(batch->lock);
      if (std::holds_alternative<bool>(result)) {
        ++batch->successes;
      } else {
        ++batch->failures;
      }
      const int64_t finished = ++batch->finished;
      // Queued under the batch's lock, so reports reach the main queue in order.
      self->mainQueue_->async([progress, finished, total = batch->total] {
        if (progress) progress(finished, total);
      });
      // Only the item that brings finished up to total posts the completion, so it runs once,
      // after the last progress report on the main queue.
      if (finished < batch->total) return;
      self->mainQueue_->async([completion, successes = batch->successes, failures = batch->failures] {
        platform::print("✅ ImagePreloader: Batch complete - Success: " + std::to_string(successes) +
                        ", Failed: " + std::to_string(failures));
        if (completion) completion(successes, failures);
      });
    }, true);
  }
}

std::vector<std::string> ImagePreloader::sourcesOf(const SDKImageOverrides& overrides) {
  using O = SDKImageOverrides;
  // Eleven of the 33 slots, systemErrorIcon and the approval icons among them, are left out; set
  // fields are read in this fixed order.
  static const std::vector<O::Source O::*> preloaded = {
      &O::faceOverlay, &O::faceUpGif, &O::faceDownGif, &O::phoneUpGif, &O::phoneDownGif, &O::passportOverlay,
      &O::stateIdFrontOverlay, &O::stateIdBackOverlay, &O::passportAnimationGif, &O::stateIdAnimationGif,
      &O::backButtonIcon, &O::cameraButtonIcon, &O::scanFaceIcon, &O::docScanIcon, &O::doneIcon, &O::successIcon,
      &O::failedIcon, &O::errorIcon, &O::brandLogo, &O::brandImage, &O::passportIcon, &O::stateIdIcon};
  std::vector<std::string> sources;
  for (const auto field : preloaded) {
    if (const auto& source = overrides.*field) sources.push_back(*source);
  }
  // Custom sources follow in the map's key order; the same source text may appear more than once,
  // which the batch absorbs by joining.
  for (const auto& [_, source] : overrides.customOverrides) sources.push_back(source);
  return sources;
}

void ImagePreloader::preloadFromConfiguration(const SDKImageOverrides& overrides, Progress progress,
                                              BatchCompletion completion) {
  const auto sources = sourcesOf(overrides);
  platform::print("📦 ImagePreloader: Preloading " + std::to_string(sources.size()) + " images from configuration");
  // The record's default strategy is used for every source in the batch.
  preloadBatch(sources, overrides.defaultLoadingStrategy, std::move(progress), std::move(completion));
}

void ImagePreloader::cancelAll() {
  std::map<std::string, std::shared_ptr<Load>> underWay;
  {
    std::lock_guard lock(taskLock_);
    underWay.swap(preloadingTasks_);
  }
  // Cancelling happens after the lock is released; each ended load's callback locks taskLock_ when
  // it runs.
  for (const auto& [source, _] : underWay) ImageLoader::shared().cancelLoading(source);
  platform::print("🚫 ImagePreloader: Cancelled all preloading");
}

// True while any source is registered; sources dropped by cancelAll() no longer count even if
// their downloads have not ended.
bool ImagePreloader::isPreloading() const {
  std::lock_guard lock(taskLock_);
  return !preloadingTasks_.empty();
}

int64_t ImagePreloader::preloadingCount() const {
  std::lock_guard lock(taskLock_);
  return static_cast<int64_t>(preloadingTasks_.size());
}

}  // namespace Quellora
