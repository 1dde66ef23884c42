/*
 * Tests that OSLog writes debug lines only for categories named in the debug switch, which
 * LogCapture sets while it lives. The list is comma separated, "all" enables every category, names
 * are case-sensitive, and setDebugCategories returns the list it replaces.
 */
#include "platform/log/OSLog.h"

#include <gtest/gtest.h>

#include <vector>

#include "testing/support/LogCapture.h"

namespace Quellora::platform {
namespace {

// Which of a debug and an info line of each logger reach the sink.
std::vector<std::string> linesWritten(const std::string& debugCategories, const std::vector<OSLog>& loggers) {
  testing::LogCapture capture(debugCategories);
  for (const OSLog& log : loggers) {
    log.log(OSLogType::debug, "d");
    log.log(OSLogType::info, "i");
  }
  std::vector<std::string> written;
  // Each record becomes category:message, so the expected lists check which lines reached the sink
  // and in what order.
  for (const auto& record : capture.records()) written.push_back(record.category + ":" + record.message);
  return written;
}

TEST(OSLogTest, DebugIsWrittenOnlyForTheEnabledCategories) {
  const std::vector<OSLog> loggers{OSLog("s", "secureMessaging"), OSLog("s", "tagReader"), OSLog("s", "BAC")};
  struct Case {
    std::string categories;
    std::vector<std::string> written;
  };
  // Spaces after commas are allowed, and empty or unknown names enable nothing. Info lines are
  // written in every case.
  const Case cases[] = {
      {"", {"secureMessaging:i", "tagReader:i", "BAC:i"}},
      {"tagReader", {"secureMessaging:i", "tagReader:d", "tagReader:i", "BAC:i"}},
      {"secureMessaging, BAC", {"secureMessaging:d", "secureMessaging:i", "tagReader:i", "BAC:d", "BAC:i"}},
      {"all", {"secureMessaging:d", "secureMessaging:i", "tagReader:d", "tagReader:i", "BAC:d", "BAC:i"}},
      {"bac,,unknown", {"secureMessaging:i", "tagReader:i", "BAC:i"}},  // names are case-sensitive
  };
  for (const Case& c : cases) EXPECT_EQ(linesWritten(c.categories, loggers), c.written) << c.categories;
}

TEST(OSLogTest, LoggersMadeAfterTheSwitchFollowIt) {
  testing::LogCapture capture("lateCategory");
  // Made after the capture set the list, and the list still applies to it.
  OSLog late("s", "lateCategory");
  EXPECT_TRUE(late.isEnabled(OSLogType::debug));
  EXPECT_FALSE(OSLog("s", "otherLateCategory").isEnabled(OSLogType::debug));
  EXPECT_TRUE(OSLog("s", "otherLateCategory").isEnabled(OSLogType::info));
}

TEST(OSLogTest, TheSwitchReturnsThePreviousListForRestoring) {
  // Keeps the list in force so that the last line can restore it.
  const std::string original = OSLog::setDebugCategories("tagReader");
  EXPECT_EQ(OSLog::setDebugCategories("all"), "tagReader");
  EXPECT_EQ(OSLog::setDebugCategories(original), "all");
  {
    // The capture sets its own list and, as the last check shows, puts the previous one back when
    // it ends.
    testing::LogCapture capture("BAC");
    EXPECT_TRUE(OSLog("s", "BAC").isEnabled(OSLogType::debug));
  }
  // Getting `original` back shows the capture restored it, and setting it again leaves it in
  // place.
  EXPECT_EQ(OSLog::setDebugCategories(original), original);
}

}  // namespace
}  // namespace Quellora::platform
