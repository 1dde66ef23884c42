#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "platform/foundation/Console.h"
#include "testing/support/LogCapture.h"
#include "tests/chip/reader/VirtualReaderFixture.h"

namespace Quellora {
namespace {

const char* const kCategories[] = {"passportReader", "tagReader",          "secureMessaging", "openSSL",
                                   "BAC",            "chipAuthentication", "PACE"};

// The lines of one read by category and level; keys, nonces and other
// per-read values (the public hex and decimal texts) are masked.
std::map<std::string, std::vector<std::string>> linesOfOneRead(const testing::TestPassportOptions& options,
                                                               const std::string& debugCategories) {
  testing::LogCapture capture(debugCategories);
  {
    VirtualReader virtualReader(options);
    ::testing::internal::CaptureStdout();
    virtualReader.reader.readPassport(virtualReader.passport.mrzKey());
    ::testing::internal::GetCapturedStdout();
  }  // the session's reports are all in
  static const std::regex perRead("(0x[0-9a-f]{2}, )+|\\[[0-9, ]+\\]|[0-9A-F]{16,}");
  std::map<std::string, std::vector<std::string>> lines;
  for (const auto& record : capture.records()) {
    // The system-log copies of the console lines come as the session's reports do.
    if (record.category == platform::systemLogCategory) continue;
    lines[record.category + " " + std::string(platform::OSLog::typeName(record.type))].push_back(
        std::regex_replace(record.message, perRead, "#"));
  }
  // Sorted: the session's reports come on its own queue, between the reading task's lines.
  for (auto& [key, messages] : lines) std::sort(messages.begin(), messages.end());
  return lines;
}

void expectEachCategorySwitchesOnItsOwnDebugLines(const testing::TestPassportOptions& options) {
  const auto all = linesOfOneRead(options, "all");
  const auto none = linesOfOneRead(options, "");
  for (const auto& [key, lines] : none) EXPECT_EQ(key.find(" debug"), std::string::npos) << key;
  for (const std::string category : kCategories) {
    SCOPED_TRACE(category);
    const auto one = linesOfOneRead(options, category);
    auto expected = none;
    const std::string debugKey = category + " debug";
    if (all.count(debugKey)) expected[debugKey] = all.at(debugKey);
    EXPECT_EQ(one, expected);
  }
  EXPECT_FALSE(all.at("secureMessaging debug").empty());
  EXPECT_FALSE(all.at("tagReader debug").empty());
}

TEST(ChipDebugLoggingTest, PaceReadWritesTheDebugLinesOfEachEnabledCategoryAndNoOther) {
  expectEachCategorySwitchesOnItsOwnDebugLines({});
}

TEST(ChipDebugLoggingTest, BacReadWritesTheDebugLinesOfEachEnabledCategoryAndNoOther) {
  testing::TestPassportOptions options;
  options.pace.clear();
  expectEachCategorySwitchesOnItsOwnDebugLines(options);
}

}  // namespace
}  // namespace Quellora
