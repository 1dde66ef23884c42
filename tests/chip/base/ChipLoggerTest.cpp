/*
 * Tests ChipLogger's category loggers, message composition and debug gating, using LogCapture to
 * collect the records the loggers emit. Each category logger writes under one subsystem, taken
 * from the host bundle the first time it is read. compose replaces each argument with a redaction
 * marker unless the argument is wrapped as public. Deferred debug arguments are computed only when
 * the category's debug output is enabled and the argument is shown.
 */
#include "chip/base/ChipLogger.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "chip/crypto/ByteUtils.h"
#include "platform/Services.h"
#include "platform/foundation/Bundle.h"
#include "testing/support/LogCapture.h"
#include "testing/support/TemporaryFolder.h"

namespace Quellora {
namespace {

TEST(ChipLoggerTest, CategoriesShareOneSubsystem) {
  struct Row {
    const ChipLogger& logger;
    const char* category;
  };
  const Row rows[] = {
      {ChipLogger::passportReader(), "passportReader"}, {ChipLogger::tagReader(), "tagReader"},
      {ChipLogger::secureMessaging(), "secureMessaging"}, {ChipLogger::openSSL(), "openSSL"},
      {ChipLogger::bac(), "BAC"}, {ChipLogger::chipAuth(), "chipAuthentication"}, {ChipLogger::pace(), "PACE"},
  };
  testing::LogCapture capture;
  for (const Row& row : rows) {
    EXPECT_EQ(row.logger.category(), row.category);
    row.logger.info("hello");
  }
  auto records = capture.records();
  // One record per info call, in call order, so records can be paired with rows by index.
  ASSERT_EQ(records.size(), std::size(rows));
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].subsystem, ChipLogger::subsystem());
    EXPECT_EQ(records[i].category, rows[i].category);
    EXPECT_EQ(records[i].message, "hello");
  }
  EXPECT_FALSE(ChipLogger::subsystem().empty());
}

// The subsystem is read once, so each host is tried in a new process: the host's
// bundle identifier, or the kit's when the host's Info.json names none.
TEST(ChipLoggerTest, SubsystemIsTheHostsBundleIdentifier) {
  // The threadsafe style runs the test binary again for the child, so each child reads the
  // subsystem for the first time after its own host bundle has been set.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::pair<std::string, std::string> rows[] = {
      {R"({"CFBundleIdentifier": "com.example.host"})", "com.example.host"},
      {R"({"CFBundleName": "Host"})", "com.quellora.sdk"},
  };
  for (const auto& [info, subsystem] : rows) {
    // The child prints both records' subsystems to stderr and exits with 0. EXPECT_EXIT then
    // matches that output, so the pace and bac loggers must agree.
    EXPECT_EXIT(
        {
          testing::TemporaryFolder host("quellora-host");
          std::ofstream(host.path() / "Info.json") << info;
          platform::Services::current().setMainBundle(std::make_shared<const platform::Bundle>(host.path()));
          testing::LogCapture capture;
          ChipLogger::pace().info("hello");
          ChipLogger::bac().info("hello");
          const auto records = capture.records();
          std::fprintf(stderr, "subsystems %s %s\n", records.at(0).subsystem.c_str(), records.at(1).subsystem.c_str());
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), "subsystems " + subsystem + " " + subsystem + "\n");
  }
}

TEST(ChipLoggerTest, EachLevelReachesTheSinkWithItsType) {
  testing::LogCapture capture;
  const auto& log = ChipLogger::pace();
  log.debug("d");
  log.info("i");
  log.notice("n");
  log.error("e");
  log.fault("f");
  auto records = capture.records();
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[0].type, platform::OSLogType::debug);
  EXPECT_EQ(records[1].type, platform::OSLogType::info);
  // notice has no level of its own and becomes the default type.
  EXPECT_EQ(records[2].type, platform::OSLogType::defaultType);
  EXPECT_EQ(records[3].type, platform::OSLogType::error);
  EXPECT_EQ(records[4].type, platform::OSLogType::fault);
}

TEST(ChipLoggerTest, ArgumentsAreRedactedUnlessMarkedPublic) {
  // Arguments not marked public become "<private>" whatever their conversion. Marked arguments
  // print as plain text: 1 under %02X gives "1", and 200 under %lu gives "200".
  EXPECT_EQ(ChipLogger::compose("x%ld: %s", {3, "AABB"}), "x<private>: <private>");
  EXPECT_EQ(ChipLogger::compose("status %d of %s", {publicArgument(-5), "key"}), "status -5 of <private>");
  EXPECT_EQ(ChipLogger::compose("%s", {publicArgument(std::string("open"))}), "open");
  EXPECT_EQ(ChipLogger::compose("%02X|%lu|%@", {publicArgument(1), publicArgument(uint8_t{200}), publicArgument("a")}),
            "1|200|a");
}

TEST(ChipLoggerTest, FormatsWithoutMatchingArgumentsStayAsWritten) {
  // "%%" collapses to "%". A conversion with no argument left, and a lone "%" at the end, stay as
  // written. Extra arguments are dropped.
  EXPECT_EQ(ChipLogger::compose("100%% done", {}), "100% done");
  EXPECT_EQ(ChipLogger::compose("a %s and %d", {publicArgument("b")}), "a b and %d");
  EXPECT_EQ(ChipLogger::compose("trailing %", {}), "trailing %");
  EXPECT_EQ(ChipLogger::compose("no conversions", {"ignored"}), "no conversions");
}

TEST(ChipLoggerTest, PrivateDataCanBeShownForLocalDebugging) {
  // Visibility is process-wide, so it is turned off again before any check; the checks below then
  // see the default.
  ChipLogger::setPrivateDataVisible(true);
  std::string shown = ChipLogger::compose("k: %s", {"secret"});
  ChipLogger::setPrivateDataVisible(false);
  EXPECT_EQ(shown, "k: secret");
  EXPECT_EQ(ChipLogger::compose("k: %s", {"secret"}), "k: <private>");
}

TEST(ChipLoggerTest, DebugArgumentsAreMadeOnlyWhenTheLineIsWrittenAndShown) {
  int made = 0;
  const auto text = [&] {
    ++made;
    return std::string("made");
  };
  const Bytes bytes{0x0A, 0xFF};
  {
    // An empty filter leaves debug off for every category, so nothing is recorded and the deferred
    // text is never made.
    testing::LogCapture capture("");  // debug off, as by default
    ChipLogger::secureMessaging().debug("%s %s", {publicArgument(LogArgument::deferred(text)), hexArgument(bytes)});
    EXPECT_TRUE(capture.records().empty());
    EXPECT_EQ(made, 0);
  }
  {
    testing::LogCapture capture("secureMessaging");
    // A private deferred argument is redacted without being computed, even when debug is on.
    ChipLogger::secureMessaging().debug("%s", {LogArgument::deferred(text)});  // private: redacted, not made
    EXPECT_EQ(made, 0);
    // Only the public deferred argument is computed, once. hexArgument gives "0AFF" for {0x0A,
    // 0xFF}, or "[0x0a, 0xff, ]" with its second flag set.
    ChipLogger::secureMessaging().debug("%s %s %s",
                                        {publicArgument(LogArgument::deferred(text)), publicArgument(hexArgument(bytes)),
                                         publicArgument(hexArgument(bytes, true))});
    // Debug is enabled only for secureMessaging, so this line is dropped and `made` stays at 1.
    ChipLogger::tagReader().debug("%s", {publicArgument(LogArgument::deferred(text))});  // not enabled
    EXPECT_EQ(made, 1);
    EXPECT_EQ(capture.messages("secureMessaging"),
              (std::vector<std::string>{"<private>", "made 0AFF [0x0a, 0xff, ]"}));
    EXPECT_TRUE(capture.messages("tagReader").empty());
  }
}

}  // namespace
}  // namespace Quellora
