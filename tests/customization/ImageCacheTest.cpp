/*
 * Tests ImageCache, which has a memory level and a disk level. The memory level is bounded by
 * entry count and by cost, and evicts the least recently used entry first. The disk level keeps
 * one file per key in a folder under the home's Caches; each file name is a fixed-length digest of
 * the key. Disk files expire by modification time and are kept within count and byte budgets,
 * oldest first. The fixture resets the image-layer singletons before and after each test, and its
 * helpers turn each callback operation into a plain return value by running the main queue until
 * the callback answers. Expiry follows the test services' clock, which the tests advance.
 */
#include "customization/ImageCache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <vector>

#include "CustomizationTestSupport.h"
#include "platform/Services.h"
#include "platform/foundation/NotificationCenter.h"
#include "testing/support/WithoutADataFolder.h"

using namespace Quellora;
using namespace std::chrono_literals;
using Quellora::testing::awaitMain;
using Quellora::testing::solidImage;
using Image = platform::imaging::Image;
namespace fs = std::filesystem;

namespace {

// Each helper returns the value the cache passed to its completion, so assertions read like direct
// calls.
class ImageCacheTest : public ::testing::Test {
 protected:
  // Resetting at both ends keeps any cache, loader or manager state from leaking between tests.
  void SetUp() override { Quellora::testing::resetImageLayer(); }
  void TearDown() override { Quellora::testing::resetImageLayer(); }

  // Fetched on each use, so it never outlives a reset and always refers to the current instance.
  ImageCache& cache() { return ImageCache::shared(); }
  bool storeToDisk(const Image& image, const std::string& key) {
    return awaitMain<bool>(services, [&](auto done) { cache().storeToDisk(image, key, done); });
  }
  std::optional<Image> retrieveFromDisk(const std::string& key) {
    return awaitMain<std::optional<Image>>(services, [&](auto done) { cache().retrieveFromDisk(key, done); });
  }
  bool clearDiskCache() { return awaitMain<bool>(services, [&](auto done) { cache().clearDiskCache(done); }); }
  // Answers with the number of entries removed.
  int64_t clearExpired() { return awaitMain<int64_t>(services, [&](auto done) { cache().clearExpiredDiskCache(done); }); }
  CacheStatistics statistics() {
    return awaitMain<CacheStatistics>(services, [&](auto done) { cache().getStatistics(done); });
  }

  Quellora::testing::TestServices services;
};

TEST_F(ImageCacheTest, FolderLivesUnderTheHomesCachesAndFilesAreNamedByKeyDigest) {
  EXPECT_EQ(cache().diskCacheURL(), services.home() / "Caches" / "com.quellora.imagecache");
  EXPECT_TRUE(fs::is_directory(cache().diskCacheURL()));
  // The key is over 5000 characters and ends in a query with a percent escape.
  const std::string longKey = "https://example.com/" + std::string(5000, 'x') + "?a=%2F";
  // A slash, "..", and an overlong key all still yield a single fixed-length name directly inside
  // the folder.
  for (const std::string& key : std::vector<std::string>{"brand_logo", "a/b.png", "..", longKey}) {
    const auto file = cache().diskCacheFileURL(key);
    ASSERT_TRUE(file) << key;
    EXPECT_EQ(file->parent_path(), cache().diskCacheURL());
    EXPECT_EQ(file->filename().string().size(), 64u);
    ASSERT_TRUE(storeToDisk(solidImage(3, 2), key)) << key;
    EXPECT_TRUE(fs::is_regular_file(*file));
  }
  // Keys are hashed as written, without unescaping, so the two spellings name different files.
  EXPECT_NE(cache().diskCacheFileURL("a/b.png"), cache().diskCacheFileURL("a%2Fb.png"));
}

// First made on a worker of a kit without a data folder, the cache keeps images in
// memory only: it neither throws nor names a file.
TEST_F(ImageCacheTest, WithoutADataFolderTheCacheKeepsImagesInMemoryOnly) {
  // Runs the lambda where there is no data folder and returns what it said, or nothing when the
  // system cannot set that up.
  const auto run = Quellora::testing::sayWithoutADataFolder([] {
    platform::Services::current().setFiles(nullptr);
    try {
      // Reset inside the lambda, so shared() builds a fresh cache under these conditions.
      ImageCache::resetForTesting();
      const ImageCache& made = ImageCache::shared();
      return "folder '" + made.diskCacheURL().string() + "', file " + (made.diskCacheFileURL("brand_logo") ? "named" : "none");
    } catch (const std::exception& error) {
      // A throw becomes text, so the assertion can tell it apart from the expected answer.
      return std::string("threw: ") + error.what();
    }
  });
  if (!run) GTEST_SKIP() << "this system gives no user namespace";
  // An empty folder path and no file name mean no disk level at all.
  EXPECT_EQ(run->said, "folder '', file none");
}

TEST_F(ImageCacheTest, EmptyKeyIsRefusedWithoutTouchingTheFolder) {
  EXPECT_FALSE(cache().diskCacheFileURL(""));
  EXPECT_FALSE(storeToDisk(solidImage(2, 2), ""));
  EXPECT_FALSE(retrieveFromDisk(""));
  // Removal of an empty key answers false as well.
  EXPECT_FALSE(awaitMain<bool>(services, [&](auto done) { cache().remove("", done); }));
  EXPECT_TRUE(fs::is_directory(cache().diskCacheURL()));
  // None of the refused calls wrote a file.
  EXPECT_EQ(statistics().diskCount, 0);
  bool answered = false;
  cache().retrieve("", [&](std::optional<Image> image) { answered = !image; });
  // The wait ends only once retrieve has answered with no image.
  services.mainQueue().runUntil([&] { return answered; });
}

TEST_F(ImageCacheTest, DiskFilesExpireByModificationTimeWholeSecondsOfTheDuration) {
  // The duration counts in whole seconds: 1500 ms gives 1 s, so a file written at t is valid
  // through t + 1 s and expired at t + 1 s + 1 ms.
  cache().setCacheDuration(1500);  // one whole second
  ASSERT_TRUE(storeToDisk(solidImage(4, 4), "logo"));
  const auto file = *cache().diskCacheFileURL("logo");
  // With memory empty, the next retrieve must read the file.
  cache().clearMemoryCache();
  services.clock().advance(1s);  // exactly at the end of its life: still valid
  const auto hit = retrieveFromDisk("logo");
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->size().width, 4);
  EXPECT_TRUE(cache().retrieveFromMemory("logo"));  // a disk hit is promoted
  services.clock().advance(1ms);
  // The read that finds the file expired also deletes it.
  EXPECT_FALSE(retrieveFromDisk("logo"));
  EXPECT_FALSE(fs::exists(file));

  // An old modification time set from outside expires the file too.
  cache().setCacheDuration(3'600'000);
  ASSERT_TRUE(storeToDisk(solidImage(4, 4), "old"));
  const auto oldFile = *cache().diskCacheFileURL("old");
  // Moving the time back 3601 s puts it one second past the hour, while "fresh" stays inside it.
  fs::last_write_time(oldFile, fs::last_write_time(oldFile) - 3601s);
  ASSERT_TRUE(storeToDisk(solidImage(4, 4), "fresh"));
  EXPECT_EQ(clearExpired(), 1);
  EXPECT_FALSE(fs::exists(oldFile));
  EXPECT_TRUE(retrieveFromDisk("fresh"));

  // The memory level ignores expiry.
  cache().setCacheDuration(-1500);
  bool hitAtOnce = false;
  cache().retrieve("fresh", [&](std::optional<Image> image) { hitAtOnce = image.has_value(); });
  // A memory hit answers before retrieve returns, without any queue running.
  EXPECT_TRUE(hitAtOnce);
  EXPECT_FALSE(retrieveFromDisk("fresh"));
}

TEST_F(ImageCacheTest, DurationsPastTheClocksRangeNeverExpire) {
  // Adding either duration to a write time would overflow the clock, so such durations mean a file
  // never expires; 10'000'000'000'000 ms is the same value the next test uses.
  for (const int64_t duration : {INT64_MAX, int64_t{10'000'000'000'000}}) {
    cache().setCacheDuration(duration);
    ASSERT_TRUE(storeToDisk(solidImage(4, 4), "long"));
    cache().clearMemoryCache();
    // A year on, both durations still keep the file.
    services.clock().advance(24h * 365);
    EXPECT_TRUE(retrieveFromDisk("long")) << duration;
    EXPECT_EQ(clearExpired(), 0) << duration;
  }
  cache().setCacheDuration(INT64_MIN);  // as far the other way: already expired
  cache().clearMemoryCache();
  // Memory is emptied first, so the result comes from the disk level's expiry alone.
  EXPECT_FALSE(retrieveFromDisk("long"));
}

// Durations whose seconds fit the clock but whose nanoseconds do not, added to
// a written time that brings the expiry back within the clock's range.
TEST_F(ImageCacheTest, DurationsBeyondTheClocksNanosecondsCountFromTheWrittenTime) {
  cache().setCacheDuration(-10'000'000'000'000);  // about -317 years from 2026: long expired
  ASSERT_TRUE(storeToDisk(solidImage(4, 4), "short"));
  cache().clearMemoryCache();
  EXPECT_FALSE(retrieveFromDisk("short"));
  EXPECT_FALSE(fs::exists(*cache().diskCacheFileURL("short")));

  cache().setCacheDuration(9'500'000'000'000);  // about 301 years from 1950: still valid
  ASSERT_TRUE(storeToDisk(solidImage(4, 4), "old"));
  const auto file = *cache().diskCacheFileURL("old");
  // Backdating the file brings write time plus duration back inside the clock's range, so this
  // expiry can be computed, and it still lies ahead.
  const std::chrono::sys_seconds start1950{std::chrono::sys_days{std::chrono::year{1950} / 1 / 1}};
  fs::last_write_time(file, std::chrono::file_clock::from_sys(start1950));
  cache().clearMemoryCache();
  EXPECT_TRUE(retrieveFromDisk("old"));
  // The sweep agrees with the read: the backdated file is not expired.
  EXPECT_EQ(clearExpired(), 0);
}

TEST_F(ImageCacheTest, CorruptFileIsAMissAndIsRemoved) {
  const auto file = *cache().diskCacheFileURL("broken");
  // Both byte strings go under the same key's file name, and neither decodes as a picture.
  for (const std::string& bytes : std::vector<std::string>{"not a picture", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16)}) {
    // Written straight to the file, without going through the cache.
    std::ofstream(file, std::ios::binary) << bytes;
    EXPECT_FALSE(retrieveFromDisk("broken"));
    EXPECT_FALSE(fs::exists(file));
  }
  fs::create_directory(file);  // not a regular file: never read or removed as an entry
  EXPECT_FALSE(retrieveFromDisk("broken"));
  // The directory is left where it was.
  EXPECT_TRUE(fs::is_directory(file));
}

TEST_F(ImageCacheTest, AFilePastTheByteBudgetIsAMissAndIsRemovedUnread) {
  ASSERT_TRUE(storeToDisk(solidImage(4, 4), "padded"));
  const auto file = *cache().diskCacheFileURL("padded");
  fs::resize_file(file, 4096);  // the picture, then padding its decoder skips
  // The limits are a count, then bytes; at 4096 the 4096-byte file is exactly within the budget.
  cache().setDiskLimits(10, 4096);
  cache().clearMemoryCache();
  EXPECT_TRUE(retrieveFromDisk("padded"));  // within the budget: read
  cache().clearMemoryCache();
  // One byte less puts the file over the budget, so it is deleted without being decoded.
  cache().setDiskLimits(10, 4095);
  EXPECT_FALSE(retrieveFromDisk("padded"));
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(ImageCacheTest, StatisticsCountEntriesAndBytes) {
  EXPECT_EQ(statistics().diskCount, 0);
  EXPECT_EQ(statistics().diskSizeMB(), 0.0);
  ASSERT_TRUE(storeToDisk(solidImage(8, 8), "a"));
  ASSERT_TRUE(storeToDisk(solidImage(16, 9), "b"));
  const auto stats = statistics();
  EXPECT_EQ(stats.diskCount, 2);
  // diskSize is the sum of the file sizes on disk.
  EXPECT_EQ(stats.diskSize, fs::file_size(*cache().diskCacheFileURL("a")) + fs::file_size(*cache().diskCacheFileURL("b")));
  // 1048576 bytes give 1.0, so diskSizeMB divides by 2^20.
  EXPECT_DOUBLE_EQ((CacheStatistics{1, 1048576}.diskSizeMB()), 1.0);
}

TEST_F(ImageCacheTest, StoresKeepTheDiskWithinItsCountAndByteBudgetOldestFirst) {
  EXPECT_EQ(ImageCache::maxDiskCacheCount, 500);
  // Only the count limits here; the byte budget cannot be reached.
  cache().setDiskLimits(3, UINT64_MAX);
  for (const char* key : {"a", "b", "c", "d"}) {
    ASSERT_TRUE(storeToDisk(solidImage(4, 4), key)) << key;
    // Each store gets a later time, so "oldest" is well defined.
    services.clock().advance(1s);
  }
  // The fourth store evicts one file to stay at three.
  EXPECT_EQ(statistics().diskCount, 3);
  EXPECT_FALSE(fs::exists(*cache().diskCacheFileURL("a")));  // the oldest went
  EXPECT_TRUE(fs::exists(*cache().diskCacheFileURL("d")));

  // All four files hold the same 4 x 4 picture, so one file's size serves as a unit.
  const uint64_t one = fs::file_size(*cache().diskCacheFileURL("d"));
  // Before "e" there are b, c and d; after it, four files of one unit each must fit in two, so b
  // and c go, oldest first.
  cache().setDiskLimits(100, 2 * one);  // room for two such files
  ASSERT_TRUE(storeToDisk(solidImage(4, 4), "e"));
  EXPECT_EQ(statistics().diskCount, 2);
  EXPECT_TRUE(fs::exists(*cache().diskCacheFileURL("d")));
  EXPECT_TRUE(fs::exists(*cache().diskCacheFileURL("e")));

  // No single file fits in one - 1 bytes, so the store answers false and d and e are removed as
  // well.
  cache().setDiskLimits(100, one - 1);  // a file past the whole budget is not kept
  EXPECT_FALSE(storeToDisk(solidImage(4, 4), "f"));
  EXPECT_EQ(statistics().diskCount, 0);
}

// Expired files are swept with the duration the host sets, never with the
// default hour of a cache opened before the host's duration is known.
TEST_F(ImageCacheTest, SettingTheDurationSweepsFilesExpiredUnderIt) {
  // Stores the picture, then moves its modification time back by `age`.
  const auto storeAged = [&](const std::string& key, std::chrono::seconds age) {
    ASSERT_TRUE(storeToDisk(solidImage(4, 4), key)) << key;
    const auto file = *cache().diskCacheFileURL(key);
    fs::last_write_time(file, fs::last_write_time(file) - age);
  };
  // Ten hours in milliseconds.
  constexpr int64_t tenHours = 36'000'000;
  storeAged("two hours", 2h);
  storeAged("eleven hours", 11h);
  storeAged("fresh", 0s);
  // The reopened cache starts with the default duration.
  ImageCache::resetForTesting();
  EXPECT_EQ(statistics().diskCount, 3);  // opening sweeps nothing
  // Setting the duration sweeps at once: only the eleven-hour file is past ten hours.
  cache().setCacheDuration(tenHours);
  EXPECT_EQ(statistics().diskCount, 2);  // the sweep runs before later disk work
  EXPECT_FALSE(fs::exists(*cache().diskCacheFileURL("eleven hours")));
  EXPECT_TRUE(retrieveFromDisk("two hours"));

  // The host's record, set as the cache opens.
  storeAged("three hours", 3h);
  ImageCache::resetForTesting();
  SDKImageOverrides overrides = Quellora::testing::usualOverrides();
  overrides.cacheDurationMs = tenHours;
  // Setting the overrides record carries cacheDurationMs to the cache, so the three-hour file,
  // past the default hour, is kept.
  ImageOverrideManager::shared().setConfiguration(overrides);
  // "two hours", "fresh" and "three hours" remain.
  EXPECT_EQ(statistics().diskCount, 3);
  EXPECT_TRUE(retrieveFromDisk("three hours"));
}

TEST_F(ImageCacheTest, AFolderThatIsGoneHasNothingExpiredAndSaysNothing) {
  // From here on the folder no longer exists.
  fs::remove_all(cache().diskCacheURL());
  ::testing::internal::CaptureStdout();
  cache().setCacheDuration(0);  // its sweep too
  EXPECT_EQ(clearExpired(), 0);
  // Neither the sweep nor the clear printed anything about the missing folder.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST_F(ImageCacheTest, ClearsReportFailedRemovalsAndCountOnlyRealOnes) {
  ASSERT_TRUE(storeToDisk(solidImage(2, 2), "a"));
  ASSERT_TRUE(storeToDisk(solidImage(2, 2), "b"));
  const fs::path stuck = cache().diskCacheURL() / "stuck";  // a non-empty folder cannot be removed
  fs::create_directories(stuck / "inner");
  // Two hours back, so the folder is already past any duration set below.
  fs::last_write_time(stuck, fs::last_write_time(stuck) - 7200s);
  cache().setCacheDuration(0);  // its sweep finds the folder alone expired
  // The folder is counted as an entry alongside "a" and "b".
  EXPECT_EQ(statistics().diskCount, 3);
  // One second on, "a" and "b" are past a zero duration as well.
  services.clock().advance(1s);
  EXPECT_EQ(clearExpired(), 2);  // the folder was expired too, but stayed
  EXPECT_TRUE(fs::exists(stuck));

  cache().setCacheDuration(3'600'000);
  ASSERT_TRUE(storeToDisk(solidImage(2, 2), "c"));
  // The clear still deletes "c" and keeps the cache folder, but answers false because "stuck"
  // stays.
  EXPECT_FALSE(clearDiskCache());
  EXPECT_FALSE(fs::exists(*cache().diskCacheFileURL("c")));
  EXPECT_TRUE(fs::is_directory(cache().diskCacheURL()));
  fs::remove_all(stuck);
  EXPECT_TRUE(clearDiskCache());
  // Removing a key that was never stored answers false.
  EXPECT_FALSE(awaitMain<bool>(services, [&](auto done) { cache().removeFromDisk("never stored", done); }));
}

TEST_F(ImageCacheTest, MemoryWarningEmptiesOnlyTheMemoryLevel) {
  // store writes both levels, as the checks on memory and on the file show.
  ASSERT_TRUE(awaitMain<bool>(services, [&](auto done) { cache().store(solidImage(5, 5), "logo", done); }));
  ASSERT_TRUE(cache().retrieveFromMemory("logo"));
  platform::Services::current().notificationCenter()->post(ImageCache::memoryWarningNotification);
  EXPECT_FALSE(cache().retrieveFromMemory("logo"));
  EXPECT_TRUE(fs::exists(*cache().diskCacheFileURL("logo")));
  EXPECT_TRUE(retrieveFromDisk("logo"));
}

TEST_F(ImageCacheTest, MemoryLevelIsBoundedByCountAndCostLeastRecentFirst) {
  // Cost is four bytes a pixel: 100 x 50 x 4 = 20,000.
  EXPECT_EQ(ImageCache::imageMemoryCost(solidImage(100, 50)), 20'000);
  EXPECT_EQ(ImageCache::imageMemoryCost(Image()), 0);
  // Empty images cost nothing, so only the count of 100 entries limits this pass.
  for (int i = 0; i < 100; ++i) cache().storeInMemory(Image(), "k" + std::to_string(i));
  // Touching "k0" makes "k1" the least recently used, so "k1" is evicted when "k100" arrives.
  ASSERT_TRUE(cache().retrieveFromMemory("k0"));  // now the most recent
  cache().storeInMemory(Image(), "k100");
  EXPECT_TRUE(cache().retrieveFromMemory("k0"));
  EXPECT_FALSE(cache().retrieveFromMemory("k1"));
  EXPECT_TRUE(cache().retrieveFromMemory("k100"));

  cache().clearMemoryCache();
  const Image big = solidImage(2048, 2048);  // 16 MiB each: four pass the 50 MiB limit
  for (int i = 0; i < 4; ++i) cache().storeInMemory(big, "big" + std::to_string(i));
  // Three pictures make 48 MiB; the fourth would bring 64 MiB, so the oldest, "big0", is dropped.
  EXPECT_FALSE(cache().retrieveFromMemory("big0"));
  EXPECT_TRUE(cache().retrieveFromMemory("big3"));
}

}  // namespace
