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
  int level = -1;
  bool onCaller = true;
};

RegionRun parallelRegion(int threads) {
  std::atomic<int> runs{0}, level{-1};
  std::atomic<bool> onCaller{true};
  const auto caller = std::this_thread::get_id();
#pragma omp parallel num_threads(threads)
  {
    runs.fetch_add(1);
    if (std::this_thread::get_id() != caller) onCaller = false;
    level = omp_get_level();
  }
  return {runs, level, onCaller};
}

// How often each of three sections ran, and the nesting level they saw.
std::array<int, 4> sectionRuns(int threads) {
  std::array<std::atomic<int>, 3> runs{};
  std::atomic<int> level{-1};
#pragma omp parallel sections num_threads(threads)
  {
#pragma omp section
    {
      runs[0].fetch_add(1);
      level = omp_get_level();
    }
#pragma omp section
    runs[1].fetch_add(1);
#pragma omp section
    runs[2].fetch_add(1);
  }
  return {runs[0], runs[1], runs[2], level};
}

TEST(SerialOpenMPTest, RegionsRunInlineOnTheCallingThreadWhileItLives) {
  std::optional<SerialOpenMP> serial(std::in_place);
  const RegionRun region = parallelRegion(4);
  EXPECT_EQ(region.runs, 1);
  EXPECT_EQ(region.level, 0);  // no team was made
  EXPECT_TRUE(region.onCaller);
  EXPECT_EQ(sectionRuns(3), (std::array<int, 4>{1, 1, 1, 0}));

  std::array<std::atomic<int>, 100> iterations{};
#pragma omp parallel for num_threads(4)
  for (int i = 0; i < 100; ++i) iterations[size_t(i)].fetch_add(1);
  for (const auto& count : iterations) EXPECT_EQ(count, 1);

  serial.reset();
  EXPECT_EQ(parallelRegion(1).level, 1);  // the runtime's own team again
  EXPECT_EQ(sectionRuns(1), (std::array<int, 4>{1, 1, 1, 1}));
}

TEST(SerialOpenMPTest, AnInnerScopeLeavesTheOuterOneInForce) {
  const int levels = omp_get_max_active_levels();
  {
    const SerialOpenMP outer;
    { const SerialOpenMP inner; }
    EXPECT_EQ(parallelRegion(4).level, 0);
    EXPECT_EQ(omp_get_max_active_levels(), 0);
  }
  EXPECT_EQ(parallelRegion(1).level, 1);
  EXPECT_EQ(omp_get_max_active_levels(), levels);
}

TEST(SerialOpenMPTest, OtherThreadsKeepTheRuntimesRegions) {
  const SerialOpenMP serial;
  RegionRun elsewhere;
  std::thread([&] { elsewhere = parallelRegion(1); }).join();
  EXPECT_EQ(elsewhere.level, 1);
}

// A section that opens a region with its own work-sharing sections: each
// construct counts its own sections.
TEST(SerialOpenMPTest, SectionsInsideARegionInsideASectionKeepTheirOwnCount) {
  const SerialOpenMP serial;
  std::array<std::atomic<int>, 2> outer{};
  std::array<std::atomic<int>, 3> inner{};
  std::atomic<int> regions{0};
#pragma omp parallel sections num_threads(2)
  {
#pragma omp section
    {
      outer[0].fetch_add(1);
#pragma omp parallel num_threads(2)
      {
        regions.fetch_add(1);  // keeps the region and its sections two constructs
#pragma omp sections
        {
#pragma omp section
          inner[0].fetch_add(1);
#pragma omp section
          inner[1].fetch_add(1);
#pragma omp section
          inner[2].fetch_add(1);
        }
      }
    }
#pragma omp section
    outer[1].fetch_add(1);
  }
  for (const auto& count : outer) EXPECT_EQ(count, 1);
  for (const auto& count : inner) EXPECT_EQ(count, 1);
  EXPECT_EQ(regions, 1);
}

// Tesseract's calls are bound by the process's symbol lookup: it must find
// these entry points before the OpenMP runtime's.
TEST(SerialOpenMPTest, TheProcessFindsTheInlineEntryPointsFirst) {
  for (const char* name :
       {"GOMP_parallel", "GOMP_parallel_sections", "GOMP_sections_next", "GOMP_sections_end_nowait",
        "GOMP_sections_end"}) {
    Dl_info info{};
    ASSERT_NE(dladdr(dlsym(RTLD_DEFAULT, name), &info), 0) << name;
    EXPECT_EQ(std::strstr(info.dli_fname, "libgomp"), nullptr) << name << " " << info.dli_fname;
  }
}

}  // namespace
}  // namespace Quellora::platform::vision
