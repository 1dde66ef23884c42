/*
 * Loads an image by source string from an app or SDK asset, a file path, or an http(s) URL,
 * optionally consulting and filling ImageCache under the raw source as key. Asset and file reads
 * run on the global queue; downloads run on a bounded concurrent queue and are registered by
 * numeric id in activeTasks_, which only the serial task queue touches, so cancelLoading can stop
 * them through shared stop sources. Each asynchronous result goes through finish, which logs and
 * calls the completion on the main queue. awaitImage turns that callback flow into a blocking
 * call, and the destructor marks closing before stopping and joining downloads.
 */
#include "customization/ImageLoader.h"

#include <condition_variable>
#include <mutex>

#include "capture/AnimatedImageFrames.h"
#include "customization/ImageCache.h"
#include "customization/ImageSourceText.h"
#include "customization/SDKResourceBundle.h"
#include "platform/Services.h"
#include "platform/foundation/AsciiCase.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RegularFile.h"
#include "platform/foundation/URL.h"
#include "platform/net/HTTPError.h"
#include "platform/net/HTTPSession.h"

namespace Quellora {

namespace fs = std::filesystem;
using Kind = ImageLoadingError::Kind;

namespace {

std::mutex instanceMutex;
std::shared_ptr<ImageLoader> instance;

// The first frame of any picture the codecs read (GIF included), within their caps.
std::optional<platform::imaging::Image> decodeImage(const Bytes& bytes, std::stop_token stop = {}) {
  // extractFrames receives the stop token, so a download cancelled during decoding can end early.
  auto frames = extractFrames(bytes, std::move(stop));
  if (!frames || frames->empty()) return std::nullopt;
  return frames->front();
}

// An asset's picture: absent when the bundle has no picture of that name, a
// size refusal (invalidImageData) when its file is past the cap.
std::optional<ImageLoader::Result> assetImage(const platform::Bundle& bundle, const std::string& name) {
  const auto file = bundle.assets().image(name);
  if (!file) return std::nullopt;
  const auto bytes = platform::readRegularFile(file->path.string(), ImageLoader::maximumBodyBytes);
  if (const auto* error = std::get_if<platform::FileReadError>(&bytes)) {
    // Only the size refusal becomes an error; any other read failure reads as absent, letting the
    // caller try the next bundle.
    if (*error == platform::FileReadError::tooLarge) return ImageLoadingError(ImageLoadingError::Kind::invalidImageData, name);
    return std::nullopt;
  }
  auto image = decodeImage(std::get<Bytes>(bytes));
  // An undecodable file also yields absent; a decoded image is rebuilt from its bitmap with the
  // asset file's scale.
  if (!image || !image->bitmap()) return image;
  return platform::imaging::Image(*image->bitmap(), file->scale);
}

bool isWebURL(const std::string& source) {
  const auto url = platform::URL::parse(source);
  return url && (url->scheme() == "http" || url->scheme() == "https") && !url->host().empty();
}

// An http (not https) address, the scheme in any case.
bool isPlainHTTP(const std::string& url) {
  const auto parsed = platform::URL::parse(url);
  return parsed && platform::equalsIgnoringAsciiCase(parsed->scheme(), "http");
}

}  // namespace

ImageLoader& ImageLoader::shared() {
  std::lock_guard lock(instanceMutex);
  // Built with new and a null session, so the loader creates its own from sessionConfiguration;
  // shared ownership is what shared_from_this in the loaders relies on.
  if (!instance) instance.reset(new ImageLoader(nullptr));
  return *instance;
}

void ImageLoader::resetForTesting(std::shared_ptr<platform::HTTPSession> session) {
  std::lock_guard lock(instanceMutex);
  instance.reset(new ImageLoader(std::move(session)));
}

platform::HTTPSessionConfiguration ImageLoader::sessionConfiguration() {
  platform::HTTPSessionConfiguration configuration;
  configuration.requestTimeout = std::chrono::seconds(30);
  configuration.resourceTimeout = std::chrono::seconds(60);
  configuration.maximumRedirects = 5;
  configuration.maximumBodyBytes = maximumBodyBytes;
  configuration.maximumConnectionsPerHost = maximumDownloads;
  return configuration;
}

ImageLoader::ImageLoader(std::shared_ptr<platform::HTTPSession> session)
    : urlSession_(session ? std::move(session) : platform::HTTPSession::create(sessionConfiguration())) {
  auto& services = platform::Services::current();
  taskQueue_ = platform::SerialQueue::create("com.quellora.imageloader.tasks", services.clock());
  globalQueue_ = services.globalQueue();
  downloadQueue_ = platform::ConcurrentQueue::create("com.quellora.imageloader.downloads", services.clock(),
                                                     maximumDownloads);
  mainQueue_ = services.mainQueue();
}

ImageLoader::~ImageLoader() {
  // Set before stopping tasks, so a worker whose download returns because of the stop sees
  // closing_ and posts nothing.
  closing_.store(true);
  taskQueue_->sync([&] {
    for (auto& [_, task] : activeTasks_) task.stop->request_stop();
  });
  downloadQueue_.reset();  // joins the workers; queued downloads end at once
}

ImageLoadingStrategy ImageLoader::detectStrategy(const std::string& source) {
  if (source.starts_with("http://") || source.starts_with("https://")) return ImageLoadingStrategy::url;
  if (source.starts_with("file://") || source.find('/') != std::string::npos) return ImageLoadingStrategy::file;
  return ImageLoadingStrategy::asset;
}

void ImageLoader::loadImage(const std::string& source, ImageLoadingStrategy strategy, Completion completion) {
  // Resolved before the cache lookup so the deferred miss path reuses the same strategy.
  if (strategy == ImageLoadingStrategy::autoDetect) strategy = detectStrategy(source);
  if (!enableCaching()) {
    loadFromSource(source, strategy, std::move(completion));
    return;
  }
  auto self = shared_from_this();
  // The raw source is the cache key; a memory hit calls back on this thread, while a miss arrives
  // on the main queue and then loads from the source.
  ImageCache::shared().retrieve(source, [self, source, strategy, completion](std::optional<Image> image) {
    if (!image) {
      self->loadFromSource(source, strategy, completion);
      return;
    }
    platform::print("✅ ImageLoader: Loaded from cache: " + redactedURL(source));
    completion(*image);
  });
}

void ImageLoader::loadFromSource(const std::string& source, ImageLoadingStrategy strategy, Completion completion) {
  switch (strategy) {
    case ImageLoadingStrategy::asset: return loadFromAsset(source, std::move(completion));
    case ImageLoadingStrategy::url:
      // An invalid URL fails synchronously on the caller's thread, not through finish.
      if (!isWebURL(source)) return completion(ImageLoadingError(Kind::invalidSource));
      return loadFromURL(source, std::move(completion));
    case ImageLoadingStrategy::file: return loadFromFile(source, std::move(completion));
    case ImageLoadingStrategy::autoDetect: break;
  }
  // autoDetect is resolved by loadImage, so reaching here means an unresolved strategy, which
  // yields invalidSource.
  completion(ImageLoadingError(Kind::invalidSource));
}

void ImageLoader::finish(Completion completion, Result result, std::string line) {
  // Logging and delivery happen together on the main queue, so log lines appear in the order
  // results are delivered.
  mainQueue_->async([completion = std::move(completion), result = std::move(result), line = std::move(line)] {
    if (!line.empty()) platform::print(line);
    if (completion) completion(result);
  });
}

void ImageLoader::cacheImage(const Image& image, const std::string& key) {
  if (enableCaching()) ImageCache::shared().store(image, key);
}

void ImageLoader::loadFromAsset(const std::string& name, Completion completion,
                                std::shared_ptr<const platform::Bundle> bundle) {
  if (!bundle) bundle = platform::Services::current().mainBundle();
  globalQueue_->async([self = shared_from_this(), name, bundle, completion = std::move(completion)]() mutable {
    auto found = assetImage(*bundle, name);
    const char* line = "✅ ImageLoader: Loaded asset: ";
    // Only an absent result falls through to the SDK bundle; an oversized app asset returns its
    // error without the SDK being tried.
    if (!found) {
      if (auto sdk = sdkResourceBundle()) found = assetImage(*sdk, name);
      // This label is set even when the SDK lookup fails, but the not-found branch below logs its
      // own text.
      line = "✅ ImageLoader: Loaded SDK asset: ";
    }
    if (!found) {
      return self->finish(std::move(completion), ImageLoadingError(Kind::assetNotFound, name),
                          "⚠️ ImageLoader: Asset not found: " + name);
    }
    // Only decoded images are cached; the other value here is the size refusal from assetImage.
    if (const auto* image = std::get_if<Image>(&*found)) {
      self->cacheImage(*image, name);
      return self->finish(std::move(completion), *found, line + name);
    }
    self->finish(std::move(completion), *found,
                 "⚠️ ImageLoader: Asset too large: " + name + " (over " + std::to_string(maximumBodyBytes) + " bytes)");
  });
}

void ImageLoader::loadFromURL(const std::string& url, Completion completion) {
  if (isPlainHTTP(url) && !allowInsecureHTTP()) {
    return finish(std::move(completion), ImageLoadingError(Kind::invalidSource),
                  "⚠️ ImageLoader: Refused plain http source (not allowed by the overrides): " + redactedURL(url));
  }
  // The stop source is shared between the task entry and the worker, so cancelling the entry
  // reaches the running download.
  auto stop = std::make_shared<std::stop_source>();
  uint64_t id = 0;
  taskQueue_->sync([&] {
    for (const auto& [_, task] : activeTasks_) {
      if (task.key == url) {
        // A duplicate URL is only logged; it still gets its own id, entry and download.
        platform::print("⏳ ImageLoader: Already loading URL: " + redactedURL(url));
        break;
      }
    }
    // Ids, not URLs, key the table so two downloads of one URL can be removed independently.
    id = nextTaskId_++;
    activeTasks_.emplace(id, ActiveTask{url, stop});
  });
  // The workers hold the loader by address: its destructor waits for them.
  downloadQueue_->async([self = this, url, id, stop, completion = std::move(completion)]() mutable {
    // Checked before downloading so a loader being destroyed starts no new network work.
    if (self->closing_.load()) return;
    Result result = self->download(url, stop->get_token());
    // Erasing by id does nothing if cancelLoading already removed the entry.
    self->taskQueue_->sync([&] { self->activeTasks_.erase(id); });  // only this download's own entry
    // A cancelled download still reaches the completion with its error; only closing suppresses
    // delivery.
    if (self->closing_.load()) return;
    std::string line;
    if (std::holds_alternative<Image>(result)) {
      self->cacheImage(std::get<Image>(result), url);
      line = "✅ ImageLoader: Loaded from URL: " + redactedURL(url);
    } else if (const auto& error = std::get<ImageLoadingError>(result); error.kind() == Kind::urlLoadingFailed) {
      line = "⚠️ ImageLoader: URL loading failed: " + error.detail();
    } else if (!error.detail().empty()) {
      line = "⚠️ ImageLoader: Invalid image data from URL";
    }
    self->finish(std::move(completion), std::move(result), std::move(line));
  });
}

ImageLoader::Result ImageLoader::download(const std::string& url, std::stop_token stop) {
  platform::HTTPResponse response;
  try {
    response = urlSession_->send(platform::HTTPRequest{"GET", url, {}, {}, {}}, stop);
  } catch (const platform::HTTPError& error) {
    return ImageLoadingError(Kind::urlLoadingFailed, error.what());
  }
  // Any status outside 200 through 299, such as 304 or 404, is treated as non-image data without a
  // detail.
  if (response.status < 200 || response.status > 299) return ImageLoadingError(Kind::invalidImageData);
  auto image = decodeImage(response.body, stop);
  if (stop.stop_requested()) {  // cancelled while waiting for the decoding budget or while decoding
    const platform::HTTPError cancelled(platform::HTTPError::Kind::cancelled, "after the body arrived");
    return ImageLoadingError(Kind::urlLoadingFailed, cancelled.what());
  }
  if (image) return *image;
  return ImageLoadingError(Kind::invalidImageData, "body");  // a success whose body is no picture
}

void ImageLoader::loadFromFile(const std::string& path, Completion completion) {
  globalQueue_->async([self = shared_from_this(), path, completion = std::move(completion)]() mutable {
    Result result = self->readFile(path);
    std::string line;
    const auto& error = std::get_if<ImageLoadingError>(&result);
    const std::string clean = error ? error->detail() : filePathOfSource(path)->string();
    if (!error) {
      self->cacheImage(std::get<Image>(result), path);
      line = "✅ ImageLoader: Loaded from file: " + clean;
    } else if (error->kind() == Kind::fileNotFound) {
      line = "⚠️ ImageLoader: File not found: " + clean;
    } else {
      line = "⚠️ ImageLoader: Failed to load image from file: " + clean;
      // Other errors are replaced by a detail-free invalidImageData, so the path appears only in
      // the log line.
      result = ImageLoadingError(Kind::invalidImageData);
    }
    self->finish(std::move(completion), std::move(result), std::move(line));
  });
}

// Only an absolute path to a regular file within the size cap is read; a FIFO
// or device is never read.
ImageLoader::Result ImageLoader::readFile(const std::string& source) {
  const auto path = filePathOfSource(source);
  if (!path) return ImageLoadingError(Kind::fileNotFound, source);
  const std::string clean = path->string();
  const auto bytes = platform::readRegularFile(clean, maximumBodyBytes);
  if (const auto* error = std::get_if<platform::FileReadError>(&bytes)) {
    // Only notFound maps to fileNotFound; a too-large or otherwise unreadable file becomes
    // invalidImageData carrying the path.
    return ImageLoadingError(*error == platform::FileReadError::notFound ? Kind::fileNotFound : Kind::invalidImageData,
                             clean);
  }
  auto image = decodeImage(std::get<Bytes>(bytes));
  if (!image) return ImageLoadingError(Kind::invalidImageData, clean);
  return *image;
}

void ImageLoader::cancelLoading(const std::string& key) {
  taskQueue_->sync([&] {
    bool found = false;
    for (auto entry = activeTasks_.begin(); entry != activeTasks_.end();) {
      if (entry->second.key != key) {
        ++entry;
        continue;
      }
      // Every entry with this key is stopped and erased, covering duplicate downloads of one URL;
      // the log line prints once.
      entry->second.stop->request_stop();
      entry = activeTasks_.erase(entry);
      found = true;
    }
    if (found) platform::print("🚫 ImageLoader: Cancelled loading: " + redactedURL(key));
  });
}

void ImageLoader::cancelAllLoading() {
  taskQueue_->sync([&] {
    for (auto& [_, task] : activeTasks_) task.stop->request_stop();
    activeTasks_.clear();
    // Logs even when no task was active.
    platform::print("🚫 ImageLoader: Cancelled all loading tasks");
  });
}

size_t ImageLoader::activeTaskCount() const {
  size_t count = 0;
  // Read on the task queue, the only place activeTasks_ is touched, so the count is consistent
  // with pending erasures.
  taskQueue_->sync([&] { count = activeTasks_.size(); });
  return count;
}

ImageLoader::Image ImageLoader::loadImageAsync(const std::string& source, ImageLoadingStrategy strategy) {
  return awaitImage([&](Completion done) { loadImage(source, strategy, std::move(done)); });
}

ImageLoader::Image ImageLoader::awaitImage(const std::function<void(Completion)>& start) {
  struct Answer {
    std::mutex mutex;
    std::condition_variable arrived;
    std::optional<Result> result;
  };
  auto answer = std::make_shared<Answer>();
  auto main = platform::Services::current().mainQueue();
  start([answer, main](const Result& result) {
    {
      std::lock_guard lock(answer->mutex);
      // Only the first result is kept, so a completion called twice cannot overwrite the answer or
      // notify again.
      if (answer->result) return;
      answer->result = result;
    }
    answer->arrived.notify_all();
    // Posting an empty task wakes runUntil on the main queue when the answer was set from another
    // thread.
    if (!main->isCurrent()) main->async([] {});  // wakes a main queue waiting for this answer
  });
  const auto answered = [&answer] {
    std::lock_guard lock(answer->mutex);
    return answer->result.has_value();
  };
  if (main->isCurrent()) {
    // Completions are posted to the main queue, so waiting there on the condition variable would
    // block their delivery; the main queue is run until answered instead.
    main->runUntil(answered);
  } else {
    std::unique_lock lock(answer->mutex);
    answer->arrived.wait(lock, [&answer] { return answer->result.has_value(); });
  }
  std::lock_guard lock(answer->mutex);
  if (const auto* image = std::get_if<Image>(&*answer->result)) return *image;
  // A failure is thrown as the ImageLoadingError itself.
  throw std::get<ImageLoadingError>(*answer->result);
}

}  // namespace Quellora
