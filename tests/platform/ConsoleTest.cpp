#include "platform/foundation/Console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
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

// The host prints on the same standard output as the kit's threads: no kit line may
// take a host line into its own before its line break.
TEST(ConsoleTest, LinesStayWholeBesideTheHostsOwnPrints) {
  constexpr int kLines = 20000;
  ::testing::internal::CaptureStdout();
  std::thread kit([] {
    for (int n = 0; n < kLines; ++n) print("kit line");
  });
  for (int n = 0; n < kLines; ++n) std::printf("host line\n");
  kit.join();
  std::fflush(stdout);
  std::istringstream output(::testing::internal::GetCapturedStdout());
  int kitLines = 0;
  int hostLines = 0;
  for (std::string line; std::getline(output, line);) {
    if (line == "kit line") {
      ++kitLines;
    } else if (line == "host line") {
      ++hostLines;
    } else {
      ADD_FAILURE() << "a broken line: \"" << line << '"';
      break;
    }
  }
  EXPECT_EQ(kitLines, kLines);
  EXPECT_EQ(hostLines, kLines);
}

}  // namespace
}  // namespace Quellora::platform
