#include "quellora/SDKImageOverrides.h"

#include <gtest/gtest.h>

#include <type_traits>

#include <nlohmann/json.hpp>

#include "CustomizationTestSupport.h"
#include "quellora/SDKConfiguration.h"
#include "sdk/DecodingError.h"

using namespace Quellora;
using json = nlohmann::json;
using Kind = DecodingError::Kind;
using Strategy = ImageLoadingStrategy;

namespace {

json settingsOnly() {
  return {{"defaultLoadingStrategy", "AUTO_DETECT"}, {"enableCaching", true}, {"cacheDurationMs", 1500},
          {"enableFallback", false}, {"preloadImages", true}, {"customOverrides", json::object()}};
}

TEST(SDKImageOverrides, SettingsOnlyRecordHasNoSlotsAndRoundTrips) {
  json input = settingsOnly();
  input["faceOverlay"] = nullptr;
  input["FaceOverlay"] = "ignored";
  input["customOverrides"] = {{"extra_key", "https://x.test/a.png"}, {"other", ""}};
  const auto record = SDKImageOverrides::decode(input);
  EXPECT_FALSE(record.faceOverlay);
  EXPECT_EQ(record.cacheDurationMs, 1500);
  EXPECT_FALSE(record.enableFallback);
  EXPECT_TRUE(record.hasOverrides());
  EXPECT_EQ(record.overrideCount(), 2);
  const json encoded = record.encode();
  EXPECT_FALSE(encoded.contains("faceOverlay"));
  EXPECT_FALSE(encoded.contains("FaceOverlay"));
  EXPECT_EQ(encoded["defaultLoadingStrategy"], "AUTO_DETECT");
  EXPECT_EQ(SDKImageOverrides::decode(encoded), record);

  SDKImageOverrides full = record;
  full.customOverrides.clear();
  for (const auto& slot : SDKImageOverrides::slots()) full.*slot.field = std::string("src-") + slot.name;
  EXPECT_EQ(full.overrideCount(), 26);
  EXPECT_EQ(SDKImageOverrides::decode(full.encode()), full);
  EXPECT_EQ(full.encode()["stateIdIcon"], "src-stateIdIcon");
}

TEST(SDKImageOverrides, TheInitialiserIsGivenEverySetting) {
  static_assert(!std::is_default_constructible_v<SDKImageOverrides>);
  const SDKImageOverrides record(Strategy::url, false, -5, false, true, {{"k", "v"}});
  EXPECT_EQ(record.defaultLoadingStrategy, Strategy::url);
  EXPECT_FALSE(record.enableCaching);
  EXPECT_EQ(record.cacheDurationMs, -5);
  EXPECT_FALSE(record.enableFallback);
  EXPECT_TRUE(record.preloadImages);
  EXPECT_EQ(record.customOverrides.at("k"), "v");
  for (const auto& slot : SDKImageOverrides::slots()) EXPECT_FALSE(record.*slot.field) << slot.name;
  EXPECT_FALSE(record.allowInsecureHTTP);
}

TEST(SDKImageOverrides, TextsCompareCanonically) {
  const std::string composed = "caf\u00e9.png";
  const std::string decomposed = "cafe\u0301.png";
  SDKImageOverrides a = Quellora::testing::usualOverrides();
  SDKImageOverrides b = Quellora::testing::usualOverrides();
  a.brandLogo = composed;
  b.brandLogo = decomposed;
  a.customOverrides = {{"extra", composed}};
  b.customOverrides = {{"extra", decomposed}};
  EXPECT_EQ(a, b);
  b.brandLogo = "cafe.png";
  EXPECT_NE(a, b);
  b.brandLogo = decomposed;
  b.customOverrides = {{"extra", "cafe.png"}};
  EXPECT_NE(a, b);
  // Keys too, whatever their byte order ("caff" sorts after "cafe" + U+0301, before "café").
  a.customOverrides = {{composed, "x"}, {"caff.png", "y"}};
  b.customOverrides = {{decomposed, "x"}, {"caff.png", "y"}};
  EXPECT_EQ(a, b);

  SDKConfiguration first(composed, Environment::sandbox);
  SDKConfiguration second(decomposed, Environment::sandbox);
  first.localizationOverrides = {{"welcome_title", composed}};
  second.localizationOverrides = {{"welcome_title", decomposed}};
  first.certificatePins = std::vector<std::string>{composed};
  second.certificatePins = std::vector<std::string>{decomposed};
  first.imageOverrides = a;
  second.imageOverrides = a;
  EXPECT_EQ(first, second);
  first.localizationOverrides = {{composed, "x"}, {"caff", "y"}};
  second.localizationOverrides = {{decomposed, "x"}, {"caff", "y"}};
  EXPECT_EQ(first, second);
  second.localizationOverrides = {{decomposed, "y"}, {"caff", "x"}};
  EXPECT_NE(first, second);
  second.localizationOverrides = first.localizationOverrides;
  second.certificatePins = std::vector<std::string>{decomposed, decomposed};
  EXPECT_NE(first, second);
  second.certificatePins = first.certificatePins;
  second.apiKey = "cafe.png";
  EXPECT_NE(first, second);
}

TEST(SDKImageOverrides, PlainHttpIsAllowedOnlyWhenTheRecordSaysSo) {
  const auto record = SDKImageOverrides::decode(settingsOnly());
  EXPECT_FALSE(record.allowInsecureHTTP);  // missing: off
  EXPECT_FALSE(record.encode().contains("allowInsecureHTTP"));
  json allowing = settingsOnly();
  allowing["allowInsecureHTTP"] = true;
  const auto opted = SDKImageOverrides::decode(allowing);
  EXPECT_TRUE(opted.allowInsecureHTTP);
  EXPECT_NE(opted, record);
  EXPECT_EQ(SDKImageOverrides::decode(opted.encode()), opted);
  allowing["allowInsecureHTTP"] = "yes";
  EXPECT_THROW(SDKImageOverrides::decode(allowing), DecodingError);
}

TEST(SDKImageOverrides, DecodingErrorsNameTheFirstBadMember) {
  struct Case {
    const char* what;
    std::function<void(json&)> change;
    Kind kind;
    std::string path;
  };
  const std::vector<Case> cases = {
      {"empty object", [](json& j) { j = json::object(); }, Kind::keyNotFound, "defaultLoadingStrategy"},
      {"missing flag", [](json& j) { j.erase("preloadImages"); }, Kind::keyNotFound, "preloadImages"},
      {"null setting", [](json& j) { j["enableCaching"] = nullptr; }, Kind::valueNotFound, "enableCaching"},
      {"lower-case strategy", [](json& j) { j["defaultLoadingStrategy"] = "asset"; }, Kind::dataCorrupted, "defaultLoadingStrategy"},
      {"numeric slot", [](json& j) { j["brandLogo"] = 3; }, Kind::typeMismatch, "brandLogo"},
      {"fractional duration", [](json& j) { j["cacheDurationMs"] = 1.5; }, Kind::dataCorrupted, "cacheDurationMs"},
      {"string flag", [](json& j) { j["enableFallback"] = "true"; }, Kind::typeMismatch, "enableFallback"},
      {"non-string map value", [](json& j) { j["customOverrides"] = {{"k", 1}}; }, Kind::typeMismatch, "customOverrides.k"},
      {"slot before setting", [](json& j) { j["faceOverlay"] = true; j.erase("enableCaching"); }, Kind::typeMismatch, "faceOverlay"},
  };
  for (const auto& c : cases) {
    json input = settingsOnly();
    c.change(input);
    try {
      SDKImageOverrides::decode(input);
      ADD_FAILURE() << c.what;
    } catch (const DecodingError& error) {
      EXPECT_EQ(error.kind(), c.kind) << c.what;
      EXPECT_EQ(error.codingPath(), c.path) << c.what;
    }
  }
}

TEST(SDKImageOverrides, CountsAndStrategies) {
  SDKImageOverrides record = Quellora::testing::usualOverrides();
  record.crossPlatformImage = "x";
  record.successIcon = "y";
  EXPECT_FALSE(record.hasOverrides());
  EXPECT_EQ(record.overrideCount(), 1);
  record.faceOverlay = "";
  EXPECT_TRUE(record.hasOverrides());

  record.defaultLoadingStrategy = Strategy::autoDetect;
  const std::vector<std::pair<std::optional<std::string>, Strategy>> auto_ = {
      {std::nullopt, Strategy::autoDetect}, {"https://a/b.png", Strategy::url}, {"http://a", Strategy::url},
      {"HTTPS://a", Strategy::asset},      {" https://a", Strategy::asset},     {"file:///tmp/x.png", Strategy::file},
      {"/tmp/x.png", Strategy::asset},      {"", Strategy::asset}};
  for (const auto& [source, expected] : auto_) EXPECT_EQ(record.loadingStrategy(source), expected) << source.value_or("(none)");
  record.defaultLoadingStrategy = Strategy::asset;
  EXPECT_EQ(record.loadingStrategy("https://a/b.png"), Strategy::asset);

  for (const char* raw : {"asset", " ASSET", ""}) EXPECT_FALSE(fromRawValue<Strategy>(raw)) << raw;
  EXPECT_EQ(fromRawValue<Strategy>("AUTO_DETECT"), Strategy::autoDetect);

  SDKImageOverrides other = record;
  EXPECT_EQ(other, record);
  other.cacheDurationMs += 1;
  EXPECT_NE(other, record);
  other = record;
  other.faceOverlay.reset();
  EXPECT_NE(other, record);  // absent differs from a held empty text
}

}  // namespace
