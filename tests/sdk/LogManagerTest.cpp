/*
 * Pins LogManager's behaviour: each log call prints its line to standard output at once, while the
 * entry is stored only when the test main queue runs. Tests therefore capture stdout around the
 * calls and drain the queue before reading logs(). The fixture forces UTC and resets AppConstants
 * and LogManager before each test, so the level filter, the stored entries and the rendered times
 * start fresh. TearDown drains appends still queued before the next reset. Other tests cover the
 * 2500-entry cap, clearing, export text, the uncaught-exception path and the raw-value conversions
 * of the log enums.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <thread>
#include <ctime>
#include <nlohmann/json.hpp>

#include "platform/foundation/Bundle.h"
#include "quellora/AppConstants.h"
#include "quellora/LogManager.h"
#include "testing/support/TestServices.h"

using namespace Quellora;
using namespace std::chrono_literals;

namespace {
class LogManagerTest : public ::testing::Test {
 protected:
  // Setting TZ to UTC and calling tzset makes local-time rendering use UTC, so export timestamps
  // come out the same on every machine.
  void SetUp() override {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    AppConstants::resetForTesting();
    LogManager::resetForTesting();
  }
  void TearDown() override {
    services.drainMainQueue();
    LogManager::resetForTesting();
  }

  // Logs one message of each type and returns the console output.
  std::string logAllFour() {
    ::testing::internal::CaptureStdout();
    logDebug("d", "Src");
    logInfo("i", "Src");
    logWarning("w", "Src");
    logError("e", "Src");
    return ::testing::internal::GetCapturedStdout();
  }

  // Drains first because appends are queued; without the drain the messages logged just before
  // would be missing.
  std::vector<std::string> storedMessages() {
    services.drainMainQueue();
    std::vector<std::string> messages;
    for (const auto& entry : LogManager::shared().logs()) messages.push_back(entry.message);
    return messages;
  }

  Quellora::testing::TestServices services;
};
}  // namespace

TEST_F(LogManagerTest, ConsoleLinesCarryTheTypeTagSourceAndMessage) {
  const std::string console = logAllFour();
  EXPECT_EQ(console,
            "\U0001F50D DEBUG, [Src] d\n"
            "\u2139\uFE0F INFO, [Src] i\n"
            "\u26A0\uFE0F WARNING, [Src] w\n"
            "\u274C ERROR, [Src] e\n");
  // The sizes are std::string byte counts of each tag, so they check the encoded bytes, not the
  // visible characters.
  EXPECT_EQ(consoleTag(LogType::debug).size(), 13u);
  EXPECT_EQ(consoleTag(LogType::info).size(), 14u);
  EXPECT_EQ(consoleTag(LogType::warning).size(), 17u);
  EXPECT_EQ(consoleTag(LogType::error).size(), 12u);
}

TEST_F(LogManagerTest, LevelFilterDecidesWhatIsPrintedAndStored) {
  struct Case {
    LogLevel level;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {LogLevel::debug, {"d", "i", "w", "e"}},
      {LogLevel::info, {"i", "w", "e"}},
      {LogLevel::warning, {"w", "e"}},
      {LogLevel::error, {"e"}},
  };
  for (const auto& c : cases) {
    // Each case resets LogManager first, so the new level applies and no entries from the previous
    // case remain. For example, warning keeps only w and e, which gives two console lines.
    SCOPED_TRACE(rawValue(c.level));
    LogManager::resetForTesting();
    LogManager::setLogLevel(c.level);
    const std::string console = logAllFour();
    EXPECT_EQ(storedMessages(), c.shown);
    EXPECT_EQ(static_cast<size_t>(std::count(console.begin(), console.end(), '\n')), c.shown.size());
  }
}

TEST_F(LogManagerTest, LevelIsTakenFromAppConstantsOnceOnly) {
  AppConstants::setLogLevel(LogLevel::warning);
  logAllFour();
  AppConstants::setLogLevel(LogLevel::debug);  // too late: the filter was read
  logAllFour();
  // Two rounds of two: the later AppConstants change had no effect.
  EXPECT_EQ(storedMessages(), (std::vector<std::string>{"w", "e", "w", "e"}));
  LogManager::setLogLevel(LogLevel::error);
  logAllFour();
  EXPECT_EQ(storedMessages().back(), "e");
  // LogManager::setLogLevel still changes the filter afterwards: the third round adds only e, so 2
  // + 2 + 1 = 5 entries.
  EXPECT_EQ(storedMessages().size(), 5u);
}

TEST_F(LogManagerTest, EntriesAppearOnlyOnceTheMainQueueRuns) {
  ::testing::internal::CaptureStdout();
  logInfo("queued", "Src");
  ::testing::internal::GetCapturedStdout();
  // Printing happened at once, but the append waits on the main queue.
  EXPECT_TRUE(LogManager::shared().logs().empty());
  services.clock().advance(1500ms);
  services.drainMainQueue();
  const auto logs = LogManager::shared().logs();
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0].timestamp, services.clock().now());  // stamped when the block runs
  EXPECT_EQ(logs[0].source, "Src");
  EXPECT_EQ(logs[0].type, LogType::info);
  EXPECT_EQ(logs[0].id.size(), 36u);
}

TEST_F(LogManagerTest, KeepsTheNewest2500Entries) {
  ::testing::internal::CaptureStdout();
  // 2501 appends against a cap of 2500 drop exactly the oldest one, so the list runs from 2 to
  // 2501.
  for (int i = 1; i <= 2501; ++i) logDebug(std::to_string(i), "Bulk");
  ::testing::internal::GetCapturedStdout();
  const auto messages = storedMessages();
  ASSERT_EQ(messages.size(), 2500u);
  EXPECT_EQ(messages.front(), "2");
  EXPECT_EQ(messages.back(), "2501");
}

TEST_F(LogManagerTest, ClearRunsAfterEarlierAppendsAndNotifiesObservers) {
  int changes = 0;
  auto subscription = LogManager::shared().observeChanges([&] { ++changes; });
  logAllFour();
  LogManager::shared().clearLogs();
  EXPECT_TRUE(storedMessages().empty());
  // Five changes: one per append plus one for the clear. The clear ran after the four queued
  // appends and so emptied them.
  EXPECT_EQ(changes, 5);
}

TEST_F(LogManagerTest, ExportRendersEntriesAndTheDeviceBlock) {
  services.setDevice([] {
    auto device = Quellora::testing::TestServices::testDevice();
    device.machineIdentifier = "iPhone10,1";  // not in the model table
    return device;
  }());
  platform::Services::current().setMainBundle(std::make_shared<const platform::Bundle>(
      services.home(), nlohmann::json{{"CFBundleShortVersionString", "3.1"}}));

  // With no entries the export is a newline followed by the device block. The bundle gives only a
  // short version, so Build reads Unknown.
  EXPECT_EQ(LogManager::shared().exportLogs(),
            "\n--- DEVICE INFO ---\nDevice: iPhone10,1\nSystem: iOS 18.2\nApp Version: 3.1\nBuild: Unknown");

  // 1234 ms past the test clock's start renders as 00:00:01.234 with millisecond precision. Each
  // entry line ends in a newline that leads into the device block.
  services.clock().advance(1234ms);
  ::testing::internal::CaptureStdout();
  logInfo("FCM token set in SDK", "QuelloraSDK");
  logError("boom", "APIManager");
  ::testing::internal::GetCapturedStdout();
  services.drainMainQueue();
  EXPECT_EQ(LogManager::shared().exportLogs(),
            "[2026-01-01 00:00:01.234] [QuelloraSDK] [INFO] FCM token set in SDK\n"
            "[2026-01-01 00:00:01.234] [APIManager] [ERROR] boom\n"
            "--- DEVICE INFO ---\nDevice: iPhone10,1\nSystem: iOS 18.2\nApp Version: 3.1\nBuild: Unknown");
}

TEST_F(LogManagerTest, UncaughtErrorIsPrintedNowAndStoredLater) {
  LogManager::setLogLevel(LogLevel::error);
  ::testing::internal::CaptureStdout();
  handleUncaughtException("std::logic_error", std::nullopt);
  const std::string printed = ::testing::internal::GetCapturedStdout();
  // The crash line is printed synchronously in its own CRASH form, and the absent reason renders
  // as Unknown reason; nothing is stored yet.
  EXPECT_EQ(printed, "\u274C [ExceptionHandler] CRASH: std::logic_error - Unknown reason\n");
  EXPECT_TRUE(LogManager::shared().logs().empty());

  ::testing::internal::CaptureStdout();
  // The first drain runs the queued error log call, which prints its ERROR line and queues the
  // append; the second drain stores it. The level set to error above still lets this entry
  // through.
  services.drainMainQueue();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "\u274C ERROR, [ExceptionHandler] CRASH: std::logic_error - Unknown reason\n");
  services.drainMainQueue();
  const auto logs = LogManager::shared().logs();
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0].source, "ExceptionHandler");
  EXPECT_EQ(logs[0].type, LogType::error);
  EXPECT_EQ(logs[0].message, "CRASH: std::logic_error - Unknown reason");
}

TEST(LogManagerDeath, TerminateHandlerReportsTheUncaughtError) {
  LogManager::shared();  // installs the handler
  // A thread that lets an exception escape calls std::terminate, which runs the installed handler;
  // the regex must match what the dying child writes.
  EXPECT_DEATH(
      {
        ::dup2(2, 1);  // the crash line goes to standard output; the death test reads standard error
        std::thread([] { throw std::runtime_error("disk full"); }).join();
      },
      "CRASH: std::runtime_error - disk full");
}

TEST(LogKinds, RawValuesAndPrefixes) {
  // Raw values: error is 3, while -1 for LogType and 4 for LogLevel fall outside the enums and
  // convert to an empty result.
  EXPECT_EQ(fromRawValue<LogType>(int64_t{3}), LogType::error);
  EXPECT_FALSE(fromRawValue<LogType>(int64_t{-1}));
  EXPECT_FALSE(fromRawValue<LogLevel>(int64_t{4}));
  EXPECT_EQ(typePrefix(LogType::warning), "[WARN] ");
  EXPECT_EQ(nlohmann::json(LogLevel::warning), 2);
  EXPECT_EQ(nlohmann::json(1).get<LogLevel>(), LogLevel::info);
  // JSON conversion accepts only in-range numbers; an out-of-range number or a numeric string
  // throws type_error.
  EXPECT_THROW(nlohmann::json(4).get<LogLevel>(), nlohmann::json::type_error);
  EXPECT_THROW(nlohmann::json("1").get<LogLevel>(), nlohmann::json::type_error);
}
