/*
 * Implements the two-level image cache: a mutex-guarded LRU list with a key index in memory, and
 * hashed PNG files in a private caches folder on disk. Callers go through store, retrieve, remove
 * and clearAll, which change memory synchronously and hand disk work to a serial queue, mostly
 * through onDisk, whose completions are posted to the main queue. Instances are made only by
 * create, inside a shared_ptr, because the disk tasks and the memory-warning observer hold weak
 * references and fall back to a failure value once the cache is gone. File ages are written and
 * read with the injected clock.
 */
#include "customization/ImageCache.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "chip/crypto/ByteUtils.h"
#include "chip/crypto/Hashes.h"
#include "platform/Services.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileLocations.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RegularFile.h"
#include "platform/imaging/ImageCodec.h"

namespace Quellora {

namespace fs = std::filesystem;
using platform::imaging::ImageCodec;

namespace {

std::mutex instanceMutex;
std::shared_ptr<ImageCache> instance;

platform::TimePoint toSystemTime(fs::file_time_type time) {
  return std::chrono::time_point_cast<platform::Duration>(std::chrono::file_clock::to_sys(time));
}

// Written + whole seconds of the duration, saturated to the clock's range: a
// duration past it never expires (or, negative, always has). Checked in the
// clock's own unit, where the addition happens.
platform::TimePoint expiryOf(platform::TimePoint written, int64_t durationMs) {
  using platform::Duration;
  // Ticks of the platform duration per second, so the whole-second validity can be scaled into the
  // clock's unit.
  constexpr Duration::rep perSecond = std::chrono::duration_cast<Duration>(std::chrono::seconds(1)).count();
  // Integer division truncates toward zero: 1999 ms gives 1 second, and -500 ms gives 0, so such a
  // file counts as expired right after the instant it was written.
  const int64_t validity = durationMs / 1000;  // whole seconds
  Duration::rep offset = 0;
  Duration::rep expiry = 0;
  if (__builtin_mul_overflow(validity, perSecond, &offset) ||
      __builtin_add_overflow(written.time_since_epoch().count(), offset, &expiry)) {
    return validity > 0 ? platform::TimePoint::max() : platform::TimePoint::min();
  }
  return platform::TimePoint(Duration(expiry));
}

}  // namespace

ImageCache& ImageCache::shared() {
  std::lock_guard lock(instanceMutex);
  if (!instance) instance = create();
  return *instance;
}

void ImageCache::resetForTesting() {
  std::lock_guard lock(instanceMutex);
  if (instance) instance->diskQueue_->sync([] {});  // let queued disk work finish first
  instance = create();
}

std::shared_ptr<ImageCache> ImageCache::create() {
  // Built with new because the constructor is private, which make_shared cannot reach; a shared
  // owner must exist before weak_from_this is used by disk work.
  std::shared_ptr<ImageCache> cache(new ImageCache());
  // The observer holds only a weak reference, so a notification arriving after the cache is gone
  // does nothing.
  std::weak_ptr<ImageCache> weak = cache;
  cache->memoryWarning_ = platform::Services::current().notificationCenter()->addObserver(
      memoryWarningNotification, [weak](const platform::Notification&) {
        if (auto alive = weak.lock()) alive->handleMemoryWarning();
      });
  return cache;
}

ImageCache::ImageCache() {
  auto& services = platform::Services::current();
  clock_ = services.clock();
  mainQueue_ = services.mainQueue();
  diskQueue_ = platform::SerialQueue::create("com.quellora.imagecache.disk", clock_);
  try {
    diskCacheURL_ = services.files()->caches() / "com.quellora.imagecache";
    platform::createPrivateFolder(diskCacheURL_);
  } catch (const std::exception& error) {
    // First made on a download worker, maybe: without a data folder, or a folder of its own there, the
    // cache keeps images in memory only.
    platform::print(std::string("⚠️ ImageCache: No disk cache: ") + error.what());
    // An empty folder path makes diskCacheFileURL answer absent, so every per-key disk operation
    // then reports failure or a miss.
    diskCacheURL_.clear();
  }
}

// Memory level

int64_t ImageCache::imageMemoryCost(const Image& image) {
  const auto& bitmap = image.bitmap();
  if (!bitmap) return 0;
  return int64_t{bitmap->width()} * int64_t{bitmap->height()} * 4;  // BGRA, 32 bits per pixel
}

void ImageCache::storeInMemory(const Image& image, const std::string& key) {
  std::lock_guard lock(memoryMutex_);
  // Replacing an existing key first removes its old entry and cost, so each key appears once in
  // the list and once in the total.
  if (auto found = index_.find(key); found != index_.end()) {
    totalCost_ -= found->second->cost;
    lru_.erase(found->second);
    index_.erase(found);
  }
  const int64_t cost = imageMemoryCost(image);
  // The index keeps the list iterator, which stays valid when other entries are spliced or erased.
  lru_.push_front({key, image, cost});
  index_[key] = lru_.begin();
  totalCost_ += cost;
  // Eviction runs after insertion, so an image that alone exceeds the size limit is dropped at
  // once: a 4000 by 4000 bitmap costs 64,000,000 bytes, above maxMemoryCacheSize.
  evictLocked();
}

void ImageCache::evictLocked() {
  // Evicts from the back, the least recently used end, until both the count and the byte cap hold;
  // callers must already hold memoryMutex_.
  while (!lru_.empty() && (static_cast<int64_t>(lru_.size()) > maxMemoryCacheCount || totalCost_ > maxMemoryCacheSize)) {
    totalCost_ -= lru_.back().cost;
    index_.erase(lru_.back().key);
    lru_.pop_back();
  }
}

std::optional<ImageCache::Image> ImageCache::retrieveFromMemory(const std::string& key) const {
  std::lock_guard lock(memoryMutex_);
  const auto found = index_.find(key);
  if (found == index_.end()) return std::nullopt;
  // A hit moves the entry to the front without copying it; the list is mutable so this const
  // lookup can update recency.
  lru_.splice(lru_.begin(), lru_, found->second);
  return found->second->image;
}

void ImageCache::removeFromMemory(const std::string& key) {
  std::lock_guard lock(memoryMutex_);
  const auto found = index_.find(key);
  if (found == index_.end()) return;
  totalCost_ -= found->second->cost;
  lru_.erase(found->second);
  index_.erase(found);
}

void ImageCache::clearMemoryCache() {
  std::lock_guard lock(memoryMutex_);
  lru_.clear();
  index_.clear();
  totalCost_ = 0;
}

void ImageCache::handleMemoryWarning() {
  clearMemoryCache();
  platform::print("🧹 ImageCache: Cleared memory cache due to memory warning");
}

// Disk level

std::optional<fs::path> ImageCache::diskCacheFileURL(const std::string& key) const {
  if (key.empty() || diskCacheURL_.empty()) return std::nullopt;
  const Bytes digest = calcSHA256Hash(ByteView(reinterpret_cast<const uint8_t*>(key.data()), key.size()));
  return diskCacheURL_ / binToHexRep(digest);
}

void ImageCache::setCacheDuration(int64_t milliseconds) {
  cacheDurationMs_.store(milliseconds);
  // Files are swept only once the host's duration is known, and with that duration.
  onDisk<int64_t>(0, {}, [milliseconds](ImageCache& cache) { return cache.removeExpiredFiles(milliseconds); });
}

bool ImageCache::isCacheExpired(const fs::path& file, int64_t durationMs) const {
  std::error_code error;
  const auto modified = fs::last_write_time(file, error);
  // A file whose time cannot be read counts as expired, so reads treat it as a miss and sweeps try
  // to remove it.
  if (error) return true;
  return clock_->now() > expiryOf(toSystemTime(modified), durationMs);
}

template <class Result>
void ImageCache::onDisk(Result failure, std::function<void(Result)> completion,
                        std::function<Result(ImageCache&)> work) {
  // Only a weak reference rides on the queue: when the cache is gone the task yields the failure
  // value instead of running work.
  std::weak_ptr<ImageCache> weak = weak_from_this();
  diskQueue_->async([weak, failure, completion = std::move(completion), work = std::move(work),
                     main = mainQueue_]() mutable {
    auto alive = weak.lock();
    Result result = alive ? work(*alive) : failure;
    if (completion) main->async([completion = std::move(completion), result = std::move(result)] { completion(result); });
  });
}

void ImageCache::storeToDisk(const Image& image, const std::string& key, std::function<void(bool)> completion) {
  onDisk<bool>(false, std::move(completion), [image, key](ImageCache& cache) {
    const auto file = cache.diskCacheFileURL(key);
    if (!file) return false;
    const auto png = ImageCodec::encodePNG(image);
    if (!png) return false;
    try {
      platform::writeFileAtomically(*file, std::string_view(reinterpret_cast<const char*>(png->data()), png->size()));
      // The write time is stamped from the injected clock, not the file system, so expiry checks
      // and budget ordering follow that same clock.
      fs::last_write_time(*file, std::chrono::file_clock::from_sys(cache.clock_->now()));
    } catch (const fs::filesystem_error& error) {
      platform::print(std::string("⚠️ ImageCache: Failed to write to disk: ") + error.what());
      return false;
    }
    // A successful write still reports false if the budget pass had to remove the new file itself.
    return cache.keepWithinBudget(*file);
  });
}

bool ImageCache::keepWithinBudget(const fs::path& kept) const {
  struct Entry {
    fs::path path;
    fs::file_time_type modified;
    uint64_t size;
  };
  std::vector<Entry> entries;
  uint64_t total = 0;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(diskCacheURL_, error)) {
    std::error_code attribute;
    if (!entry.is_regular_file(attribute)) continue;
    const uint64_t size = entry.file_size(attribute);
    const auto modified = entry.last_write_time(attribute);
    if (attribute) continue;
    entries.push_back({entry.path(), modified, size});
    total += size;
  }
  // Oldest first; the file just written goes last of its age.
  std::sort(entries.begin(), entries.end(), [&kept](const Entry& a, const Entry& b) {
    if (a.modified != b.modified) return a.modified < b.modified;
    // On equal times only the kept file sorts after the others, so among files stamped in the same
    // tick the new one is removed last.
    return (a.path != kept) && (b.path == kept);
  });
  // A negative count limit is clamped to zero, which removes every file, the new one included.
  const auto countLimit = static_cast<size_t>(std::max<int64_t>(diskCountLimit_.load(), 0));
  const uint64_t sizeLimit = diskSizeLimit_.load();
  size_t count = entries.size();
  bool keptStays = true;
  for (const auto& entry : entries) {
    // Stops as soon as both limits hold; with a limit of 2 files and three files aged oldest,
    // middle and new, only the oldest is removed.
    if (count <= countLimit && total <= sizeLimit) break;
    std::error_code removal;
    // A file that cannot be removed is skipped and still counted, so the pass moves on to newer
    // files instead.
    if (!fs::remove(entry.path, removal) || removal) continue;
    --count;
    total -= entry.size;
    // Reaching the kept file means every file sorted before it was tried and the folder is still
    // over budget, as with a single PNG larger than the byte limit.
    if (entry.path == kept) keptStays = false;
  }
  return keptStays;
}

void ImageCache::retrieveFromDisk(const std::string& key, std::function<void(std::optional<Image>)> completion) {
  std::weak_ptr<ImageCache> weak = weak_from_this();
  // Not built on onDisk because a hit must also be put into memory on the main queue before the
  // completion runs.
  diskQueue_->async([weak, key, completion = std::move(completion), main = mainQueue_] {
    auto alive = weak.lock();
    std::optional<Image> image = alive ? alive->readFromDisk(key) : std::nullopt;
    main->async([weak, key, completion, image] {
      if (auto cache = weak.lock(); cache && image) cache->storeInMemory(*image, key);
      if (completion) completion(image);
    });
  });
}

std::optional<ImageCache::Image> ImageCache::readFromDisk(const std::string& key) const {
  const auto file = diskCacheFileURL(key);
  std::error_code error;
  // symlink_status does not follow links, so a link at the key's path is treated like a missing
  // file and left in place.
  if (!file || !fs::is_regular_file(fs::symlink_status(*file, error))) return std::nullopt;
  std::optional<Image> image;
  if (!isCacheExpired(*file, cacheDurationMs_.load())) {
    // A file past the whole byte budget is never kept, so nothing larger is read; never through a link.
    const auto bytes = platform::readRegularFile(file->string(), diskSizeLimit_.load(), AT_FDCWD, O_NOFOLLOW);
    if (const auto* read = std::get_if<Bytes>(&bytes)) image = ImageCodec::decode(*read);
  }
  // Any failure after these checks, including an oversized or undecodable file, deletes the file
  // so the next read is a plain miss.
  if (!image) fs::remove(*file, error);  // expired or corrupt: a miss
  return image;
}

void ImageCache::removeFromDisk(const std::string& key, std::function<void(bool)> completion) {
  onDisk<bool>(false, std::move(completion), [key](ImageCache& cache) {
    const auto file = cache.diskCacheFileURL(key);
    std::error_code error;
    // Reports false when there was no file to remove as well as on an error, since fs::remove
    // returns false in that case.
    return file && fs::remove(*file, error) && !error;
  });
}

void ImageCache::clearDiskCache(std::function<void(bool)> completion) {
  onDisk<bool>(false, std::move(completion), [](ImageCache& cache) {
    std::error_code error;
    fs::directory_iterator entries(cache.diskCacheURL_, error);
    if (error) {
      platform::print("⚠️ ImageCache: Failed to clear disk cache: " + error.message());
      return false;
    }
    bool allRemoved = true;
    for (const auto& entry : entries) {
      std::error_code removal;
      if (!fs::remove(entry.path(), removal) || removal) allRemoved = false;
    }
    return allRemoved;
  });
}

void ImageCache::clearExpiredDiskCache(std::function<void(int64_t)> completion) {
  onDisk<int64_t>(0, std::move(completion),
                  [](ImageCache& cache) { return cache.removeExpiredFiles(cache.cacheDurationMs_.load()); });
}

int64_t ImageCache::removeExpiredFiles(int64_t durationMs) const {
  std::error_code error;
  fs::directory_iterator entries(diskCacheURL_, error);
  if (error == std::errc::no_such_file_or_directory) return 0;  // no folder, nothing expired
  if (error) {
    platform::print("⚠️ ImageCache: Failed to clear expired cache: " + error.message());
    return 0;
  }
  int64_t removed = 0;
  for (const auto& entry : entries) {
    std::error_code removal;
    if (isCacheExpired(entry.path(), durationMs) && fs::remove(entry.path(), removal) && !removal) ++removed;
  }
  return removed;
}

void ImageCache::getStatistics(std::function<void(CacheStatistics)> completion) {
  onDisk<CacheStatistics>({}, std::move(completion), [](ImageCache& cache) {
    CacheStatistics statistics;
    std::error_code error;
    fs::directory_iterator entries(cache.diskCacheURL_, error);
    if (error) {
      platform::print("⚠️ ImageCache: Failed to get statistics: " + error.message());
      return statistics;
    }
    for (const auto& entry : entries) {
      // Every entry counts toward diskCount, but only regular files whose size can be read add to
      // diskSize.
      ++statistics.diskCount;
      std::error_code sizeError;
      const auto size = entry.is_regular_file(sizeError) ? fs::file_size(entry.path(), sizeError) : 0;
      if (!sizeError) statistics.diskSize += size;
    }
    return statistics;
  });
}

// Both levels

void ImageCache::store(const Image& image, const std::string& key, std::function<void(bool)> completion) {
  // An empty key skips memory; the disk store then finds no file name and completes with false.
  if (!key.empty()) storeInMemory(image, key);
  storeToDisk(image, key, std::move(completion));
}

void ImageCache::retrieve(const std::string& key, std::function<void(std::optional<Image>)> completion) {
  if (auto image = retrieveFromMemory(key)) {
    if (completion) completion(std::move(image));
    return;
  }
  retrieveFromDisk(key, std::move(completion));
}

void ImageCache::remove(const std::string& key, std::function<void(bool)> completion) {
  removeFromMemory(key);
  removeFromDisk(key, std::move(completion));
}

void ImageCache::clearAll(std::function<void(bool)> completion) {
  clearMemoryCache();
  clearDiskCache(std::move(completion));
}

}  // namespace Quellora
