#include "platform/foundation/Console.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace Quellora::platform
