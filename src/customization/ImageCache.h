#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "quellora/CacheStatistics.h"
#include "platform/imaging/Image.h"
#include "quellora/Subscription.h"

namespace Quellora {

namespace platform {
class DispatchQueue;
class RunLoopQueue;
class Clock;
}  // namespace platform

// Override images kept in memory (LRU, bounded by count and decoded size) and on
// disk (one PNG per key under Caches/com.quellora.imagecache, valid for the cache
// duration after it was written, within a count and byte budget; setting the
// duration sweeps the files expired under it; none when the kit has no data
// folder). Disk work runs on a serial queue;
// its completions come on the main queue.
class ImageCache : public std::enable_shared_from_this<ImageCache> {
 public:
  using Image = platform::imaging::Image;
  static constexpr const char* memoryWarningNotification = "UIApplicationDidReceiveMemoryWarningNotification";
  static constexpr int64_t maxMemoryCacheCount = 100;
  static constexpr int64_t maxMemoryCacheSize = 52'428'800;
  // The disk level's default budget; a store past it removes the oldest files first.
  static constexpr int64_t maxDiskCacheCount = 500;
  static constexpr uint64_t maxDiskCacheSize = 104'857'600;

  static ImageCache& shared();
  // A fresh instance over the current platform services.
  static void resetForTesting();

  // Stores the duration and sweeps the disk level with it (nothing is swept before).
  void setCacheDuration(int64_t milliseconds);
  // The disk level's budget: most files and most bytes kept.
  void setDiskLimits(int64_t count, uint64_t bytes) {
    diskCountLimit_.store(count);
    diskSizeLimit_.store(bytes);
  }
  int64_t cacheDurationMs() const { return cacheDurationMs_.load(); }

  void storeInMemory(const Image& image, const std::string& key);
  std::optional<Image> retrieveFromMemory(const std::string& key) const;
  void removeFromMemory(const std::string& key);
  void clearMemoryCache();

  void storeToDisk(const Image& image, const std::string& key, std::function<void(bool)> completion = {});
  void retrieveFromDisk(const std::string& key, std::function<void(std::optional<Image>)> completion);
  void removeFromDisk(const std::string& key, std::function<void(bool)> completion = {});
  // False when the folder cannot be listed or an entry cannot be removed.
  void clearDiskCache(std::function<void(bool)> completion = {});
  // Reports the number of expired entries actually removed.
  void clearExpiredDiskCache(std::function<void(int64_t)> completion = {});
  void getStatistics(std::function<void(CacheStatistics)> completion);

  void store(const Image& image, const std::string& key, std::function<void(bool)> completion = {});
  // A memory hit answers at once on the calling thread; otherwise later on the main queue.
  void retrieve(const std::string& key, std::function<void(std::optional<Image>)> completion);
  void remove(const std::string& key, std::function<void(bool)> completion = {});
  void clearAll(std::function<void(bool)> completion = {});

  // Empty when the kit has no data folder.
  const std::filesystem::path& diskCacheURL() const { return diskCacheURL_; }
  // The key's file: the hex SHA-256 of the key; absent for the empty key and without a disk level.
  std::optional<std::filesystem::path> diskCacheFileURL(const std::string& key) const;

  static int64_t imageMemoryCost(const Image& image);

  ImageCache(const ImageCache&) = delete;
  ImageCache& operator=(const ImageCache&) = delete;
  ~ImageCache() = default;

 private:
  struct MemoryEntry {
    std::string key;
    Image image;
    int64_t cost;
  };
  ImageCache();
  static std::shared_ptr<ImageCache> create();

  template <class Result>
  void onDisk(Result failure, std::function<void(Result)> completion,
              std::function<Result(ImageCache&)> work);
  std::optional<Image> readFromDisk(const std::string& key) const;
  bool isCacheExpired(const std::filesystem::path& file, int64_t durationMs) const;
  // Removes the oldest files until the folder is within budget; false when `kept` itself had to go.
  bool keepWithinBudget(const std::filesystem::path& kept) const;
  int64_t removeExpiredFiles(int64_t durationMs) const;
  void evictLocked();
  void handleMemoryWarning();

  mutable std::mutex memoryMutex_;
  mutable std::list<MemoryEntry> lru_;  // most recent first
  std::unordered_map<std::string, std::list<MemoryEntry>::iterator> index_;
  int64_t totalCost_ = 0;
  std::filesystem::path diskCacheURL_;
  std::atomic<int64_t> cacheDurationMs_{3'600'000};
  std::atomic<int64_t> diskCountLimit_{maxDiskCacheCount};
  std::atomic<uint64_t> diskSizeLimit_{maxDiskCacheSize};
  std::shared_ptr<platform::DispatchQueue> diskQueue_;
  std::shared_ptr<platform::RunLoopQueue> mainQueue_;
  std::shared_ptr<platform::Clock> clock_;
  Subscription memoryWarning_;
};

}  // namespace Quellora
