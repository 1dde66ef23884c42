#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "quellora/ImageLoadingError.h"
#include "quellora/ImageLoadingStrategy.h"
#include "quellora/SDKImageOverrides.h"

namespace Quellora {

namespace platform {
class DispatchQueue;
class RunLoopQueue;
}  // namespace platform

// Warms the image cache: loads sources through ImageLoader without handing the
// images on. A source already under way is not started twice: preload() answers
// false for it at once, a batch item shares its outcome. cancelAll() forgets the
// sources under way and cancels their downloads; those preloads still end (a
// cancelled download as a failure), so every batch still completes.
class ImagePreloader : public std::enable_shared_from_this<ImagePreloader> {
 public:
  // True when loaded by this call, false when the source was already under way; or the failure.
  using Result = std::variant<bool, ImageLoadingError>;
  using Completion = std::function<void(const Result&)>;
  // Items finished so far and the batch size: rises by one per item, ending at the size.
  using Progress = std::function<void(int64_t finished, int64_t total)>;
  using BatchCompletion = std::function<void(int64_t successes, int64_t failures)>;

  static ImagePreloader& shared();
  static void resetForTesting();

  void preload(const std::string& source, ImageLoadingStrategy strategy, Completion completion = {});
  void preloadBatch(const std::vector<std::string>& sources, ImageLoadingStrategy strategy, Progress progress = {},
                    BatchCompletion completion = {});
  void preloadFromConfiguration(const SDKImageOverrides& overrides, Progress progress = {},
                                BatchCompletion completion = {});
  void cancelAll();
  bool isPreloading() const;
  int64_t preloadingCount() const;

  // The 22 preloaded slots in order, then the custom sources.
  static std::vector<std::string> sourcesOf(const SDKImageOverrides& overrides);

  ImagePreloader(const ImagePreloader&) = delete;
  ImagePreloader& operator=(const ImagePreloader&) = delete;
  ~ImagePreloader() = default;

 private:
  // One source's load; batch items that found it under way wait on it.
  struct Load {
    std::vector<Completion> joined;  // under taskLock_
  };
  ImagePreloader();
  // Starts `source` unless under way; then `join` shares that load's outcome, else answers false.
  void start(const std::string& source, ImageLoadingStrategy strategy, Completion completion, bool join);

  std::shared_ptr<platform::DispatchQueue> preloadQueue_;
  std::shared_ptr<platform::RunLoopQueue> mainQueue_;
  mutable std::mutex taskLock_;
  std::map<std::string, std::shared_ptr<Load>> preloadingTasks_;
};

}  // namespace Quellora
