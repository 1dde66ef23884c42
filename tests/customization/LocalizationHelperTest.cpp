/*
 * Tests the localization helper by writing .strings files into bundle folders under the test home
 * and reading them back with extractLocalizationOverrides. It covers round trips of escaped text,
 * comments, UTF-16 with a byte order mark, malformed entries that are skipped without output, and
 * whole-file decode failures that give an empty table and one warning line. It also covers
 * language folder lookup, save failures, and the text helpers for tables, completeness, plurals
 * and relative times. LocalizationManager is reset around each test because timeAgoString picks up
 * its overrides.
 */
#include "customization/LocalizationHelper.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "quellora/LocalizationManager.h"
#include "platform/foundation/Bundle.h"
#include "testing/support/TestServices.h"

using namespace Quellora;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Table = LocalizationHelper::Table;

namespace {

// Writes the bytes unchanged in binary mode, so encodings and stray bytes reach the file exactly
// as given.
void write(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class LocalizationHelperTest : public ::testing::Test {
 protected:
  void SetUp() override { LocalizationManager::resetForTesting(); }
  void TearDown() override { LocalizationManager::resetForTesting(); }
  // A bundle folder whose default Localizable.strings is `file`'s content.
  Table readBack(const std::string& content, const std::string& name = "bundle") {
    // A separate folder name per case keeps one case's file from being read by another. "en" has
    // no language folder here, so the default file is read.
    const fs::path root = services.home() / name;
    write(root / "Localizable.strings", content);
    return LocalizationHelper::extractLocalizationOverrides(platform::Bundle(root), "en");
  }
  Quellora::testing::TestServices services;
};

TEST_F(LocalizationHelperTest, SavedOverridesReadBackExactly) {
  // The table covers quotes, newlines, an empty value, tabs, backslashes, a semicolon inside a
  // value, non-ASCII text and an empty key. Each must survive saving and reading back unchanged.
  const Table table = {{"quote", "a\"b"},       {"lines", "one\ntwo"},         {"empty", ""},
                       {"tab\tkey", "t\tv"},     {"back\\slash", "c:\\n\\"},    {"semi", "x\" ; y"},
                       {"key \"q\"", "unicode ü ✓"}, {"", "empty key"}};
  const fs::path file = services.home() / "bundle" / "Localizable.strings";
  fs::create_directories(file.parent_path());
  ::testing::internal::CaptureStdout();
  LocalizationHelper::saveOverrides(table, file);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "✅ LocalizationHelper: Saved 8 overrides to " + file.string() + "\n");
  EXPECT_EQ(LocalizationHelper::extractLocalizationOverrides(platform::Bundle(file.parent_path()), "en"), table);
  const std::string text = read(file);
  EXPECT_NE(text.find("\"quote\" = \"a\\\"b\";\n"), std::string::npos) << text;
  // Three header lines plus one per entry. An unescaped newline in a value or key would raise the
  // count.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3 + 8);  // one line per entry
  // The save must leave no temporary file behind in the folder.
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    EXPECT_EQ(entry.path().filename(), "Localizable.strings");  // no temporary left behind
  }
}

TEST_F(LocalizationHelperTest, ExportHeaderAndEmptyTable) {
  // 3661 s is 1 h 1 min 1 s, which appears as 01:01:01 in the header. The timestamp comes from the
  // test clock and is formatted at +0000.
  services.clock().advance(3661s);
  EXPECT_EQ(LocalizationHelper::exportToStringsFormat({}),
            "/* Quellora SDK Localization Overrides */\n/* Generated on 2026-01-01 01:01:01 +0000 */\n\n");
}

TEST_F(LocalizationHelperTest, CommentsAreNotEntries) {
  // Neither the block comment nor the line comment gives an entry. The \n escape is decoded, and
  // for a repeated key the later value wins.
  const Table table = readBack("/* \"hidden\" = \"block\"; */\n// \"line\" = \"comment\";\n\"shown\" = \"yes\";\n"
                               "\"escaped\" = \"a\\nb\";\n\"twice\" = \"1\";\n\"twice\" = \"2\";\n");
  EXPECT_EQ(table, (Table{{"shown", "yes"}, {"escaped", "a\nb"}, {"twice", "2"}}));
}

TEST_F(LocalizationHelperTest, Utf16WithByteOrderMarkIsRead) {
  const std::string text = "\"hi\" = \"there\";";
  // FF FE followed by each ASCII byte and a zero byte is UTF-16 little-endian text.
  std::string utf16 = "\xFF\xFE";
  for (char c : text) utf16 += std::string{c, '\0'};
  EXPECT_EQ(readBack(utf16), (Table{{"hi", "there"}}));
}

TEST_F(LocalizationHelperTest, MalformedEntriesAreLeftOutSilentlyAndReadingGoesOn) {
  struct Case {
    std::string content;
    Table expected;
  };
  const Case cases[] = {
      {"\"a\" = \"1\";\n\"b\" = \"2\"\n\"c\" = \"3\";\n", {{"a", "1"}, {"c", "3"}}},  // no semicolon
      {"\"a\" = \"1\"; \"b\" = \"2\" \"c\" = \"3\";", {{"a", "1"}, {"c", "3"}}},       // the same on one line
      {"\"a\" = \"1\";\n\"b\" = \"open\n\"c\" = \"3\";\n", {{"a", "1"}, {"c", "3"}}},  // string not closed on its line
      {"\"a\" = \"1\";\n\"b\" = \"\\U12\";\n\"c\" = \"3\";\n", {{"a", "1"}, {"c", "3"}}},  // escape too short
      {"\"a\" = \"1\";\n\"b\" = \"\\0\";\n\"c\" = \"3\";\n", {{"a", "1"}, {"c", "3"}}},    // NUL character
      {"\"a\" = \"1\";\nsome notes here\n\"c\" = \"3\";\n", {{"a", "1"}, {"c", "3"}}},       // text between entries
      {"\"a\" = \"1\";\n\"b\" = \"trunc", {{"a", "1"}}},                                  // cut off at the end
      {"\"a\" = \"1\";\n/* open comment\n\"c\" = \"3\";\n", {{"a", "1"}, {"c", "3"}}},  // unclosed: no comment
      // Entries after a fault on its own line, and none made of the failed entry's parts.
      {"\"a\" = \"x\\u12\"; \"b\" = \"2\"; \"c\" = \"3\";", {{"b", "2"}, {"c", "3"}}},
      {"\"a\" = \"\\UZZZZ\"; \"b\" = \"2\";\n\"c\" = \"3\";", {{"b", "2"}, {"c", "3"}}},
      {"\"a\" = \n\"b\" = \"2\";\n\"c\" = \"3\";", {{"b", "2"}, {"c", "3"}}},
      // Text that forms no entry gives none, even where a quoted string and ';' follow.
      {"= \"x\";\n\"c\" = \"3\";\n", {{"c", "3"}}},
      {"\"alone\";\nnotes = \"y\"\n\"c\" = \"3\";\n", {{"c", "3"}}},
  };
  // The counter gives each case its own folder, m0, m1 and so on.
  int n = 0;
  for (const Case& c : cases) {
    ::testing::internal::CaptureStdout();
    const Table table = readBack(c.content, "m" + std::to_string(n++));
    // Faults inside single entries print nothing; only the broken entry is dropped.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << c.content;
    EXPECT_EQ(table, c.expected) << c.content;
  }
}

TEST_F(LocalizationHelperTest, AFileThatIsNotValidTextGivesAnEmptyTableAndOneLine) {
  // Unlike the entry faults above, decode errors discard the whole file. The cases are an invalid
  // UTF-8 pair after a valid entry, big-endian UTF-16 with an odd byte count, and a lone high
  // surrogate.
  const std::string cases[] = {
      "\"a\" = \"1\";\n\"b\" = \"\xC3\x28\";\n\"c\" = \"3\";\n",  // not UTF-8 after a good entry
      std::string("\xFE\xFF\x00\x22\x00", 5),                       // odd UTF-16
      std::string("\xFF\xFE\x22\x00\x00\xD8\x22\x00", 8),           // unpaired UTF-16 surrogate
  };
  int n = 0;
  for (const std::string& content : cases) {
    const std::string name = "v" + std::to_string(n++);
    ::testing::internal::CaptureStdout();
    const Table table = readBack(content, name);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "⚠️ LocalizationHelper: Failed to read strings file at " +
                  (services.home() / name / "Localizable.strings").string() + "\n")
        << content;
    EXPECT_EQ(table, Table{}) << content;
  }
}

TEST_F(LocalizationHelperTest, LanguageFolderThenDefaultFile) {
  const fs::path root = services.home() / "langs";
  // The language file also holds a key that is not an SDK key, which extractSDKOverrides must
  // drop.
  write(root / "de.lproj" / "Localizable.strings", "\"welcome_title\" = \"Willkommen\";\n\"foreign\" = \"x\";\n");
  write(root / "Localizable.strings", "\"welcome_title\" = \"Default\";\n");
  const platform::Bundle bundle(root);
  EXPECT_EQ(LocalizationHelper::extractLocalizationOverrides(bundle, "de").at("welcome_title"), "Willkommen");
  EXPECT_EQ(LocalizationHelper::extractLocalizationOverrides(bundle, "fr").at("welcome_title"), "Default");
  // The language name is not treated as a path, so "../de.lproj" finds no folder and the default
  // file is used.
  EXPECT_EQ(LocalizationHelper::extractLocalizationOverrides(bundle, "../de.lproj").at("welcome_title"), "Default");
  EXPECT_EQ(LocalizationHelper::extractSDKOverrides(bundle, "de"), (Table{{"welcome_title", "Willkommen"}}));
  // A bundle folder that does not exist gives an empty table.
  EXPECT_TRUE(LocalizationHelper::extractLocalizationOverrides(platform::Bundle(services.home() / "none"), "de").empty());
}

TEST_F(LocalizationHelperTest, SaveFailureThrowsAndLeavesTheFileAlone) {
  const fs::path file = services.home() / "keep.strings";
  write(file, "old");
  // Removing write permission on the home folder makes saving into it fail. The check is skipped
  // when access still reports writable, as for root.
  fs::permissions(services.home(), fs::perms::owner_write, fs::perm_options::remove);
  const bool writable = ::access(services.home().c_str(), W_OK) == 0;  // root ignores permissions
  if (!writable) {
    EXPECT_THROW(LocalizationHelper::saveOverrides({{"a", "b"}}, file), std::system_error);
    EXPECT_EQ(read(file), "old");
  }
  // Write permission is restored before the next call and before the test home is cleaned up.
  fs::permissions(services.home(), fs::perms::owner_write, fs::perm_options::add);
  EXPECT_THROW(LocalizationHelper::saveOverrides({{"a", "b"}}, services.home() / "missing" / "x.strings"),
               std::system_error);
}

TEST_F(LocalizationHelperTest, TablesChecksAndCounts) {
  EXPECT_EQ(LocalizationHelper::generateLocalizationTable({}), "No localization overrides");
  // Entries are sorted by key whatever the input order. Each one is a bullet line, an arrow line
  // and a blank line.
  EXPECT_EQ(LocalizationHelper::generateLocalizationTable({{"b", "2"}, {"a", "1"}}),
            "Localization Overrides (2 entries):\n• a\n  → 1\n\n• b\n  → 2\n\n");
  // Lists the required keys that are absent. A present key passes even with an empty value, as the
  // next check shows.
  EXPECT_EQ(LocalizationHelper::validateOverrides({}),
            (std::vector<std::string>{"welcome_title", "get_started_button", "continue_button", "cancel_button"}));
  EXPECT_TRUE(LocalizationHelper::validateOverrides(
                  {{"welcome_title", ""}, {"get_started_button", ""}, {"continue_button", ""}, {"cancel_button", ""}})
                  .empty());
  // Only known keys count: "ok" moves one key from the second number to the first, "foreign"
  // changes nothing, and the sum stays 115.
  EXPECT_EQ(LocalizationHelper::checkCompleteness({}), (LocalizationHelper::Completeness{0, 115}));
  EXPECT_EQ(LocalizationHelper::checkCompleteness({{"ok", "x"}, {"foreign", "y"}}),
            (LocalizationHelper::Completeness{1, 114}));
  // The singular form is used only for exactly 1; zero and negative counts take the plural.
  EXPECT_EQ(LocalizationHelper::pluralString(1, "issue", "issues"), "1 issue");
  EXPECT_EQ(LocalizationHelper::pluralString(0, "issue", "issues"), "0 issues");
  EXPECT_EQ(LocalizationHelper::pluralString(-1, "issue", "issues"), "-1 issues");
}

TEST_F(LocalizationHelperTest, TimeAgo) {
  const auto now = services.clock().now();
  struct Case {
    platform::Duration ago;
    std::string expected;
  };
  // Under 60 s gives "Just now". Above that, whole minutes, hours and days are truncated, so 3599
  // s is 59 minutes. A time in the future also gives "Just now".
  const Case cases[] = {
      {59900ms, "Just now"},   {60s, "1 minutes ago"},     {3599s, "59 minutes ago"}, {3600s, "1 hours ago"},
      {86399s, "23 hours ago"}, {86400s, "1 days ago"},     {-5s, "Just now"},
  };
  for (const Case& c : cases) EXPECT_EQ(LocalizationHelper::timeAgoString(now - c.ago), c.expected);
  // The difference from the earliest time point must not overflow; the result still ends in "ago".
  EXPECT_EQ(LocalizationHelper::timeAgoString(platform::TimePoint::min()).back(), 'o');  // far past: no overflow
  // An override with %d is filled with the minute count, so 120 s gives 2.
  LocalizationManager::shared().addOverride("minutes_ago", "vor %d Min.");
  EXPECT_EQ(LocalizationHelper::timeAgoString(now - 120s), "vor 2 Min.");
  // A %@ placeholder is not filled with the number, and the override text comes back unchanged.
  LocalizationManager::shared().addOverride("hours_ago", "%@ hours");  // text against a number
  EXPECT_EQ(LocalizationHelper::timeAgoString(now - 7200s), "%@ hours");
}

}  // namespace
