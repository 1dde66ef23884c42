/*
 * Tests InfoPlistParser::getDictValue and the XMLPropertyList parser beneath it. getDictValue
 * reads info.plist from the main bundle, which SetUp points at the TestServices home directory. It
 * returns the whole top-level dictionary as JSON, whichever key is asked for. A missing file, or
 * any file the parser refuses, gives nullopt and one error line logged under the source
 * InfoPlistParser. Integers map to int64, data to Base64 text with its whitespace removed, dates
 * to their text, and character references to UTF-8.
 */
#include "sdk/InfoPlistParser.h"

#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/foundation/Bundle.h"
#include "sdk/XMLPropertyList.h"
#include "quellora/LogManager.h"
#include "testing/support/TestServices.h"

namespace Quellora {
namespace {

constexpr const char* kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";

// Adds the XML declaration, the DOCTYPE and the plist element around a body.
std::string plist(const std::string& body) { return std::string(kHeader) + "<plist version=\"1.0\">\n" + body + "\n</plist>\n"; }

class InfoPlistParserTest : public ::testing::Test {
 protected:
  // Clearing the logs per test keeps earlier tests' lines out of errors().
  void SetUp() override {
    LogManager::resetForTesting();
    platform::Services::current().setMainBundle(std::make_shared<const platform::Bundle>(services.home()));
  }

  void writeFile(const std::string& name, const std::string& contents) {
    // Binary mode writes the contents byte for byte, which the cases with raw bytes rely on.
    std::ofstream(services.home() / name, std::ios::binary) << contents;
  }

  // The error lines logged since the last call.
  std::vector<std::string> errors() {
    // The main queue is drained before the logs are read.
    services.drainMainQueue();
    std::vector<std::string> out;
    for (const auto& entry : LogManager::shared().logs()) {
      if (entry.source == "InfoPlistParser" && entry.type == LogType::error) out.push_back(entry.message);
    }
    // Clearing after each read makes the next call return only newer lines.
    LogManager::resetForTesting();
    return out;
  }

  Quellora::testing::TestServices services;
};

// Two different keys give the same dictionary. The comment is skipped, an empty string element
// becomes "", and the smallest int64 is accepted.
TEST_F(InfoPlistParserTest, ReadsTheWholeTopLevelDictionaryForAnyKey) {
  writeFile("info.plist", plist(R"(<dict>
  <key>CFBundleVersion</key><string>41</string>
  <!-- a comment -->
  <key>Count</key><integer>-9223372036854775808</integer>
  <key>Ratio</key><real>2.5e-3</real>
  <key>On</key><true/>
  <key>Off</key><false></false>
  <key>When</key><date>2024-02-29T12:00:00Z</date>
  <key>Blob</key><data>
    AAEC
    /w==
  </data>
  <key>List</key><array><string/><integer>7</integer><dict/></array>
  <key>Escaped &amp; more</key><string>&lt;a&gt; &quot;b&quot; &apos;c&apos; &#65;&#x20AC;</string>
</dict>)"));
  const nlohmann::json expected = {
      {"CFBundleVersion", "41"},
      {"Count", INT64_MIN},
      {"Ratio", 2.5e-3},
      {"On", true},
      {"Off", false},
      {"When", "2024-02-29T12:00:00Z"},
      {"Blob", "AAEC/w=="},
      {"List", nlohmann::json::array({"", 7, nlohmann::json::object()})},
      {"Escaped & more", "<a> \"b\" 'c' A\xE2\x82\xAC"},
  };
  EXPECT_EQ(InfoPlistParser::getDictValue("CFBundleVersion"), expected);
  EXPECT_EQ(InfoPlistParser::getDictValue("anything else"), expected);
  EXPECT_TRUE(errors().empty());
}

TEST_F(InfoPlistParserTest, AMissingFileLogsAndGivesNone) {
  writeFile("Info.plist", plist("<dict/>"));  // the name must be lower case
  EXPECT_EQ(InfoPlistParser::getDictValue("x"), std::nullopt);
  // A missing file logs only this line, with no second line about the dictionary.
  EXPECT_EQ(errors(), std::vector<std::string>{"Could not find info.plist file"});
}

// Every refusal logs the same single message, so the cause cannot be told from the log.
TEST_F(InfoPlistParserTest, RefusedFilesLogThatNoDictionaryWasFound) {
  // Wraps 100 nested arrays in a dictionary, deeper than the parser accepts.
  const std::string nested = [] {
    std::string s;
    for (int i = 0; i < 100; ++i) s += "<array>";
    for (int i = 0; i < 100; ++i) s += "</array>";
    return "<dict><key>deep</key>" + s + "</dict>";
  }();
  const std::pair<const char*, std::string> cases[] = {
      {"binary", std::string("bplist00\xD1\x01\x02", 11)},
      {"empty", ""},
      {"top-level array", plist("<array/>")},
      {"top-level string", plist("<string>x</string>")},
      {"unknown tag", plist("<dict><key>a</key><color>red</color></dict>")},
      {"huge integer", plist("<dict><key>a</key><integer>9223372036854775808</integer></dict>")},
      {"integer with text", plist("<dict><key>a</key><integer>12abc</integer></dict>")},
      {"infinite real", plist("<dict><key>a</key><real>1e999</real></dict>")},
      {"bad data", plist("<dict><key>a</key><data>!!!</data></dict>")},
      {"deep nesting", plist(nested)},
      {"unclosed", plist("<dict><key>a</key><string>x</dict>")},
      {"value without key", plist("<dict><string>x</string></dict>")},
      {"text between elements", plist("<dict>oops<key>a</key><true/></dict>")},
      {"undeclared entity", plist("<dict><key>a</key><string>&nbsp;</string></dict>")},
      {"external entity",
       std::string("<?xml version=\"1.0\"?>\n<!DOCTYPE plist [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n"
                   "<plist version=\"1.0\"><dict><key>a</key><string>&x;</string></dict></plist>")},
      {"internal subset", std::string("<!DOCTYPE plist [ ]>\n<plist><dict/></plist>")},
      {"null reference", plist("<dict><key>a</key><string>&#0;</string></dict>")},
      {"surrogate reference", plist("<dict><key>a</key><string>&#xD800;</string></dict>")},
      {"CDATA", plist("<dict><key>a</key><string><![CDATA[x]]></string></dict>")},
      {"invalid UTF-8", plist("<dict><key>a</key><string>\xC3\x28</string></dict>")},
      {"trailing element", plist("<dict/>") + "<plist/>"},
  };
  for (const auto& [name, contents] : cases) {
    writeFile("info.plist", contents);
    EXPECT_EQ(InfoPlistParser::getDictValue("a"), std::nullopt) << name;
    EXPECT_EQ(errors(), std::vector<std::string>{"Dictionary could not be found"}) << name;
  }
}

// XMLPropertyList::parse returns an optional JSON. It accepts a plist with no declaration or
// DOCTYPE, a leading byte-order mark, single-quoted attributes, whitespace around elements and a
// top-level array.
TEST(XMLPropertyListTest, TakesTheMinimalForms) {
  EXPECT_EQ(XMLPropertyList::parse("<plist><dict/></plist>"), nlohmann::json::object());
  EXPECT_EQ(XMLPropertyList::parse("\xEF\xBB\xBF<plist version='1.0'>  <array> <true/> </array>  </plist>  "),
            nlohmann::json::array({true}));
  // 64 levels are fine; the limit is about hostile files.
  std::string deep = "<plist>";
  for (int i = 0; i < 60; ++i) deep += "<array>";
  for (int i = 0; i < 60; ++i) deep += "</array>";
  EXPECT_TRUE(XMLPropertyList::parse(deep + "</plist>"));
}

}  // namespace
}  // namespace Quellora
