#include "platform/vision/SerialOpenMP.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <omp.h>

#include <array>
#include <atomic>
#include <cstring>
#include <optional>
#include <thread>

namespace Quellora::platform::vision {
namespace {

// What the body of one region saw. The runtime's own regions are asked for
// one thread: ThreadSanitizer cannot see how it hands work to its threads.
struct RegionRun {
  int runs = 0;
  int teamSize = 0;
  bool onCaller = true;
};

// A region of `threads`, as Tesseract opens them (num_threads given).
RegionRun parallelRegion(int threads) {
  std::atomic<int> runs{0}, teamSize{0};
  std::atomic<bool> onCaller{true};
  const auto caller = std::this_thread::get_id();
#pragma omp parallel num_threads(threads)
  {
    runs.fetch_add(1);
    if (std::this_thread::get_id() != caller) onCaller = false;
    teamSize = omp_get_num_threads();
  }
  return {runs, teamSize, onCaller};
}

// How often each of three sections ran, and on the calling thread.
std::array<int, 4> sectionRuns(int threads) {
  std::array<std::atomic<int>, 3> runs{};
  std::atomic<bool> onCaller{true};
  const auto caller = std::this_thread::get_id();
#pragma omp parallel sections num_threads(threads)
  {
#pragma omp section
    {
      runs[0].fetch_add(1);
      if (std::this_thread::get_id() != caller) onCaller = false;
    }
#pragma omp section
    runs[1].fetch_add(1);
#pragma omp section
    runs[2].fetch_add(1);
  }
  return {runs[0], runs[1], runs[2], onCaller};
}

TEST(SerialOpenMPTest, RegionsOfAnySizeRunOnTheCallingThreadAloneWhileItLives) {
  const int levels = omp_get_max_active_levels();
  std::optional<SerialOpenMP> serial(std::in_place);
  for (const int threads : {2, 4, 16}) {
    SCOPED_TRACE(threads);
    const RegionRun region = parallelRegion(threads);
    EXPECT_EQ(region.runs, 1);
    EXPECT_EQ(region.teamSize, 1);
    EXPECT_TRUE(region.onCaller);
    EXPECT_EQ(sectionRuns(threads), (std::array<int, 4>{1, 1, 1, 1}));
  }

  std::array<std::atomic<int>, 100> iterations{};
#pragma omp parallel for num_threads(4)
  for (int i = 0; i < 100; ++i) iterations[size_t(i)].fetch_add(1);
  for (const auto& count : iterations) EXPECT_EQ(count, 1);

  serial.reset();
  EXPECT_EQ(omp_get_max_active_levels(), levels);
}

TEST(SerialOpenMPTest, AnInnerScopeLeavesTheOuterOneInForce) {
  const int levels = omp_get_max_active_levels();
  {
    const SerialOpenMP outer;
    { const SerialOpenMP inner; }
    EXPECT_EQ(parallelRegion(4).teamSize, 1);
    EXPECT_EQ(omp_get_max_active_levels(), 0);
  }
  EXPECT_EQ(omp_get_max_active_levels(), levels);
}

// The setting is the calling thread's: a host's own threads keep their regions.
TEST(SerialOpenMPTest, OtherThreadsKeepTheRuntimesRegions) {
  const int levels = omp_get_max_active_levels();
  const SerialOpenMP serial;
  int elsewhere = -1;
  std::thread([&] { elsewhere = omp_get_max_active_levels(); }).join();
  EXPECT_EQ(elsewhere, levels);
  EXPECT_GT(elsewhere, 0);
}

// The kit leaves the runtime's entry points to the runtime: a host's regions
// are the runtime's own.
TEST(SerialOpenMPTest, TheProcessFindsTheRuntimesOwnEntryPoints) {
  for (const char* name : {"GOMP_parallel", "GOMP_parallel_sections", "GOMP_sections_next"}) {
    Dl_info info{};
    ASSERT_NE(dladdr(dlsym(RTLD_DEFAULT, name), &info), 0) << name;
    EXPECT_NE(std::strstr(info.dli_fname, "libgomp"), nullptr) << name << " " << info.dli_fname;
  }
}

}  // namespace
}  // namespace Quellora::platform::vision
