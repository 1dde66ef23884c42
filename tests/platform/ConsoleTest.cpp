#include "platform/foundation/Console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace Quellora::platform {
namespace {

TEST(ConsoleTest, ASinkTakesEveryWholeLineUntilStandardOutputIsBack) {
  std::vector<std::string> taken;
  const ConsoleSink before = setConsoleSink([&taken](std::string_view line) { taken.emplace_back(line); });
  std::vector<std::thread> writers;
  for (int i = 0; i < 4; ++i) {
    writers.emplace_back([i] {
      for (int n = 0; n < 50; ++n) print("writer " + std::to_string(i) + " line " + std::to_string(n));
    });
  }
  for (std::thread& writer : writers) writer.join();
  const ConsoleSink mine = setConsoleSink(before);
  EXPECT_TRUE(mine);
  EXPECT_EQ(taken.size(), 200u);
  for (const std::string& line : taken) EXPECT_EQ(line.rfind("writer ", 0), 0u) << line;

  ::testing::internal::CaptureStdout();
  print("to standard output");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "to standard output\n");
  EXPECT_EQ(taken.size(), 200u);
}

// The host prints on the same standard output as the kit's threads. The seam stops a kit
// line before its break, and there the host prints from another thread: its line must
// wait for the kit's break, not land inside the kit's line.
TEST(ConsoleTest, LinesStayWholeBesideTheHostsOwnPrints) {
  ::testing::internal::CaptureStdout();
  std::promise<void> tried;
  std::thread host;
  setConsoleMidLineHook([&] {
    host = std::thread([&tried] {
      if (ftrylockfile(stdout) == 0) {  // standard output is free in the middle of the kit's line
        std::fputs("host line\n", stdout);
        funlockfile(stdout);
        tried.set_value();
        return;
      }
      tried.set_value();
      std::fputs("host line\n", stdout);  // waits for the kit's line to end
    });
    tried.get_future().wait();
  });
  print("kit line");
  setConsoleMidLineHook(nullptr);
  host.join();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "kit line\nhost line\n");
}

}  // namespace
}  // namespace Quellora::platform
