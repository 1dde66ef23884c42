#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stop_token>
#include <string>
#include <variant>

#include "quellora/ImageLoadingError.h"
#include "quellora/ImageLoadingStrategy.h"
#include "platform/imaging/Image.h"
#include "platform/net/HTTPSessionConfiguration.h"

namespace Quellora {

namespace platform {
class Bundle;
class DispatchQueue;
class HTTPSession;
class RunLoopQueue;
}  // namespace platform

// Turns an image source (asset name, web address or file) into an image: the
// cache first, then the source; results come on the main queue, except a memory
// hit and the invalidSource of a source that is no web address, which come at
// once on the calling thread (a refused plain http source comes on the main
// queue). The source text itself is the key for the cache, the download
// registry and cancelling.
class ImageLoader : public std::enable_shared_from_this<ImageLoader> {
 public:
  using Image = platform::imaging::Image;
  using Result = ImageLoadResult;
  using Completion = ImageLoadCompletion;
  static constexpr size_t maximumBodyBytes = 20'000'000;
  // Downloads at once: the loader's worker threads and its connections per host.
  static constexpr size_t maximumDownloads = 6;

  static ImageLoader& shared();
  // The loader's own session settings: 5 https-only redirects, a 20 MB body cap, 30 s / 60 s time-outs,
  // up to maximumDownloads connections per host.
  static platform::HTTPSessionConfiguration sessionConfiguration();
  // A fresh loader over the current services and `session` (else one of sessionConfiguration()).
  static void resetForTesting(std::shared_ptr<platform::HTTPSession> session = nullptr);

  bool enableCaching() const { return enableCaching_.load(); }
  void setEnableCaching(bool on) { enableCaching_.store(on); }
  bool enableFallback() const { return enableFallback_.load(); }
  void setEnableFallback(bool on) { enableFallback_.store(on); }
  // Off by default: an http (not https) source then fails with invalidSource.
  bool allowInsecureHTTP() const { return allowInsecureHTTP_.load(); }
  void setAllowInsecureHTTP(bool on) { allowInsecureHTTP_.store(on); }

  void loadImage(const std::string& source, ImageLoadingStrategy strategy, Completion completion);
  // The host's bundle (`bundle`, by default the main one), then its "QuelloraSDK.bundle".
  void loadFromAsset(const std::string& name, Completion completion,
                     std::shared_ptr<const platform::Bundle> bundle = nullptr);
  void loadFromURL(const std::string& url, Completion completion);
  void loadFromFile(const std::string& path, Completion completion);
  // Cancels every download registered under `key`; they end with urlLoadingFailed.
  void cancelLoading(const std::string& key);
  void cancelAllLoading();
  // Waits for loadImage's answer; throws ImageLoadingError. On the main queue it
  // keeps running the main queue's work meanwhile, so it never blocks it.
  Image loadImageAsync(const std::string& source, ImageLoadingStrategy strategy);
  // Starts a load with `start` and waits for its one answer as loadImageAsync does.
  static Image awaitImage(const std::function<void(Completion)>& start);

  // http(s):// gives url; file:// or any '/' gives file; else asset.
  static ImageLoadingStrategy detectStrategy(const std::string& source);
  size_t activeTaskCount() const;

  ImageLoader(const ImageLoader&) = delete;
  ImageLoader& operator=(const ImageLoader&) = delete;
  // Cancels the downloads under way and waits for its workers; nothing answers after.
  ~ImageLoader();

 private:
  struct ActiveTask {
    std::string key;
    std::shared_ptr<std::stop_source> stop;
  };
  explicit ImageLoader(std::shared_ptr<platform::HTTPSession> session);
  void loadFromSource(const std::string& source, ImageLoadingStrategy strategy, Completion completion);
  Result download(const std::string& url, std::stop_token stop);
  Result readFile(const std::string& path);
  void finish(Completion completion, Result result, std::string line);
  void cacheImage(const Image& image, const std::string& key);

  std::shared_ptr<platform::HTTPSession> urlSession_;
  std::shared_ptr<platform::DispatchQueue> taskQueue_;
  std::shared_ptr<platform::DispatchQueue> globalQueue_;
  std::shared_ptr<platform::DispatchQueue> downloadQueue_;  // maximumDownloads workers of the loader's own
  std::shared_ptr<platform::RunLoopQueue> mainQueue_;
  std::atomic<bool> enableCaching_{true};
  std::atomic<bool> enableFallback_{true};
  std::atomic<bool> allowInsecureHTTP_{false};
  std::atomic<bool> closing_{false};
  std::map<uint64_t, ActiveTask> activeTasks_;  // only on taskQueue_
  uint64_t nextTaskId_ = 1;                     // only on taskQueue_
};

}  // namespace Quellora
