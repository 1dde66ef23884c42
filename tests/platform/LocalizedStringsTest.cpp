/*
 * Tests the strings-table parser, the environment's language code and the bundle's
 * localized-string lookup, using literal bytes and small files. Parsing is checked for comments,
 * escapes, bare keys, duplicates and UTF-16 input with either byte order mark. On a fault, parsing
 * keeps the entries read before it and records an error. Files go under the TestServices home
 * directory. Bundle lookups are checked for their fallback order and for refusing table and
 * language names that are not plain keys.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/foundation/Bundle.h"
#include "quellora/platform/foundation/Locale.h"
#include "platform/foundation/StringsTable.h"
#include "testing/support/ScopedEnvironment.h"
#include "testing/support/TestServices.h"

using namespace Quellora::platform;
namespace fs = std::filesystem;

namespace {
void write(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// Puts the matching byte order mark first, then writes each code unit as two bytes; a character
// beyond the basic plane is already a surrogate pair in the u16string, so it becomes four bytes.
std::string utf16(const std::u16string& text, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t unit : text) {
    const char hi = static_cast<char>(unit >> 8), lo = static_cast<char>(unit & 0xFF);
    out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}
}  // namespace

TEST(StringsTable, ReadsCommentsEscapesAndBareWords) {
  const StringsTable table = StringsTable::parse(
      "\xEF\xBB\xBF/* A block\n comment */\n"
      "// a line comment\n"
      "\"greeting\" = \"Hello, %@!\";\n"
      "\"escapes\" = \"tab\\there\\nquote \\\" backslash \\\\ \\U00e9\\u20AC \\ud83d\\ude00 \\101\";\n"
      "bare_key = \"bare\";\n"
      "\"self\";\n"
      "\"spaced\"   =   \"x\"  ; \"dup\" = \"first\"; \"dup\" = \"last\";");
  EXPECT_EQ(table.error, "");
  EXPECT_EQ(table.entries.at("greeting"), "Hello, %@!");
  EXPECT_EQ(table.entries.at("escapes"), "tab\there\nquote \" backslash \\ é€ 😀 A");
  EXPECT_EQ(table.entries.at("bare_key"), "bare");
  // An entry with no value maps the key to itself.
  EXPECT_EQ(table.entries.at("self"), "self");
  EXPECT_EQ(table.entries.at("spaced"), "x");
  // A repeated key keeps the value read last.
  EXPECT_EQ(table.entries.at("dup"), "last");
}

TEST(StringsTable, ReadsUtf16WithEitherByteOrder) {
  for (bool bigEndian : {false, true}) {
    const StringsTable table = StringsTable::parse(utf16(u"/* c */ \"k\" = \"Grüße 😀\";", bigEndian));
    EXPECT_EQ(table.error, "");
    EXPECT_EQ(table.entries.at("k"), "Grüße 😀");
  }
}

TEST(StringsTable, MalformedInputKeepsTheEntriesBeforeTheFault) {
  struct Case {
    std::string bytes;
    size_t kept;
  };
  const Case cases[] = {
      {"\"a\" = \"1\"; \"b\" = \"2\" \"c\" = \"3\";", 1},   // missing ';'
      {"\"a\" = \"1\"; \"b\" = \"unterminated", 1},
      {"\"a\" = \"1\"; /* open comment", 1},
      {"\"a\" = \"1\"; \"b\" = \"\\U12\";", 1},              // short \U escape
      {"\"a\" = \"1\"; \"b\" = \"\\uD800\";", 1},            // lone surrogate
      {"\"a\" = \"1\"; \"b\" = \"\xC3\x28\";", 1},           // bad UTF-8
      {"\"a\" = \"1\"; = \"x\";", 1},
      {std::string("\xFF\xFE") + "a", 0},                    // odd UTF-16
      {"", 0},
  };
  for (const Case& c : cases) {
    const StringsTable table = StringsTable::parse(c.bytes);
    // Parsing stops at the first fault, so only the entry for a survives; the odd-length UTF-16
    // and empty inputs keep nothing.
    EXPECT_EQ(table.entries.size(), c.kept) << c.bytes;
    if (c.kept) {
      EXPECT_EQ(table.entries.at("a"), "1");
    }
    // Empty input is checked only for giving no entries, not for an error.
    if (!c.bytes.empty()) {
      EXPECT_NE(table.error, "") << c.bytes;
    }
  }
}

TEST(StringsTable, EntriesHoldingANulCharacterAreRefusedAndReadingGoesOn) {
  const std::string cases[] = {
      R"("k" = "before\0after";)", R"("k" = "\000";)", R"("k" = "\U0000";)", R"("k\0" = "v";)",
      std::string("\"k\" = \"raw\0nul\";", 16),  // the byte itself
  };
  for (const auto& entry : cases) {
    const StringsTable table = StringsTable::parse("\"a\" = \"1\"; " + entry + " \"b\" = \"2\";");
    EXPECT_EQ(table.entries, (std::map<std::string, std::string>{{"a", "1"}, {"b", "2"}})) << entry;
    // Offset 11 is the length of the prefix "a" = "1"; plus its space, so it points at the refused
    // entry, and b after it is still read.
    EXPECT_EQ(table.error, "entry holding a NUL character refused at offset 11") << entry;
  }
  // Octal 060 is 48, the digit 0, so only escapes that yield NUL are refused.
  EXPECT_EQ(StringsTable::parse(R"("k" = "\060";)").entries.at("k"), "0");  // other octal escapes stand
}

TEST(StringsTable, OversizedOrUnreadableFileGivesNothing) {
  Quellora::testing::TestServices services;
  const fs::path big = services.home() / "big.strings";
  // The padding alone reaches kMaxFileSize, so the whole file is refused even though it opens with
  // a valid entry.
  write(big, "\"a\" = \"1\";" + std::string(StringsTable::kMaxFileSize, ' '));
  EXPECT_TRUE(StringsTable::read(big).entries.empty());
  EXPECT_NE(StringsTable::read(big).error, "");
  EXPECT_NE(StringsTable::read(services.home() / "missing.strings").error, "");
}

TEST(Locale, LanguageCodeComesFromTheEnvironment) {
  struct Case {
    const char* all;
    const char* messages;
    const char* lang;
    std::string expected;
  };
  // Each row gives LC_ALL, LC_MESSAGES and LANG. The first non-empty one wins, and its lowercased
  // language part before any territory, codeset or modifier is kept. C, POSIX, C.UTF-8, unset or
  // path-like values give en.
  const Case cases[] = {
      {nullptr, nullptr, "de_DE.UTF-8", "de"}, {nullptr, "FR_fr", "de_DE", "fr"}, {"Es@euro", "fr", "de", "es"},
      {"", "", "pt.UTF-8", "pt"},              {nullptr, nullptr, "C", "en"},     {nullptr, nullptr, "POSIX", "en"},
      {nullptr, nullptr, nullptr, "en"},       {nullptr, nullptr, "../x", "en"},  {nullptr, nullptr, "C.UTF-8", "en"},
  };
  for (const Case& c : cases) {
    Quellora::testing::ScopedEnvironment all("LC_ALL", c.all), messages("LC_MESSAGES", c.messages), lang("LANG", c.lang);
    EXPECT_EQ(currentLanguageCode(), c.expected) << (c.lang ? c.lang : "-");
  }
}

TEST(Bundle, LocalizedLookupFallsBackToEnglishThenTopLevelThenTheKey) {
  Quellora::testing::TestServices services;
  const fs::path root = services.home() / "bundle";
  write(root / "de.lproj" / "Localizable.strings", "\"title\" = \"Titel\";");
  write(root / "en.lproj" / "Localizable.strings", "\"title\" = \"Title\"; \"only.en\" = \"English\";");
  write(root / "Localizable.strings", "\"only.top\" = \"Top\";");
  // The Custom table is little-endian UTF-16, so bundle files are read in that encoding too.
  write(root / "fr.lproj" / "Custom.strings", utf16(u"\"title\" = \"Titre\";", false));
  // Lies just outside the bundle root, so a table name that resolved to it would return outside.
  write(services.home() / "Secret.strings", "\"title\" = \"outside\";");
  const Bundle bundle(root);

  EXPECT_EQ(bundle.localizedString("title", "Localizable", "de"), "Titel");
  // Fallback goes from the requested language to en.lproj, then to the top-level table, and last
  // to the key itself.
  EXPECT_EQ(bundle.localizedString("only.en", "Localizable", "de"), "English");
  EXPECT_EQ(bundle.localizedString("only.top", "Localizable", "de"), "Top");
  EXPECT_EQ(bundle.localizedString("missing", "Localizable", "de"), "missing");
  EXPECT_EQ(bundle.localizedString("title", "Custom", "fr"), "Titre");
  {
    Quellora::testing::ScopedEnvironment all("LC_ALL", "de_AT.UTF-8");
    // With no table or language given, de_AT gives de, and only de's Localizable table holds
    // Titel.
    EXPECT_EQ(bundle.localizedString("title"), "Titel");
  }
  // Table and language names are keys, never paths.
  const std::vector<std::string> refused = {"../Secret", "..", ".hidden", "a/b", "a\\b", std::string("Local\0izable", 12)};
  for (const std::string& table : refused) {
    EXPECT_EQ(bundle.localizedString("title", table, "de"), "title") << table;
  }
  // A language of ../.. is refused the same way and gives back the key.
  EXPECT_EQ(bundle.localizedString("title", "Localizable", "../.."), "title");
}
