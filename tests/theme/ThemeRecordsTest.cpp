/*
 * Checks the theme records (colour scheme, typography, styling, layout, animation, icons, texts)
 * and the configuration that bundles them. It covers defaults and fallbacks, JSON round trips, the
 * kind and dotted coding path of each decode or encode failure, equality rules, derived fonts,
 * curves, transitions and sizes, validation messages, debug text and the built-in presets. Decode
 * failures are gathered through failureOf, which turns a thrown DecodingError into a comparable
 * kind and path.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "sdk/DecodingError.h"
#include "sdk/EncodingError.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Geometry.h"
#include "quellora/EnhancedSDKThemeConfiguration.h"
#include "theme/HexColor.h"
#include "quellora/SDKIcon.h"

namespace Quellora {
namespace {

using json = nlohmann::json;
using Kind = DecodingError::Kind;

// Holds the kind and coding path of the one error that a decode reports.
struct Failure {
  Kind kind;
  std::string path;
};

Failure failureOf(const std::function<void()>& decode) {
  try {
    decode();
  } catch (const DecodingError& error) {
    return {error.kind(), error.codingPath()};
  }
  ADD_FAILURE() << "decoded";
  return {Kind::dataCorrupted, "<none>"};
}

// Only the two fields without defaults are set here. Every other field keeps the default pinned by
// the next test.
SDKColorScheme requiredOnly() { return {.primaryColorHex = "#112233", .backgroundColorHex = "#445566"}; }

// The smallest configuration: no logo, and every sub-record left at its default.
EnhancedSDKThemeConfiguration sample() {
  return {.brandName = "Brand", .brandLogo = std::nullopt, .colorScheme = requiredOnly()};
}

// Unset optional roles fall back. Tertiary, info and progress take the primary colour. Surface
// variant and tertiary button take the surface colour. The on-colours, overlays, outline and
// divider use fixed hex values.
TEST(SDKColorScheme, DefaultsFallbacksAndEmptyRoles) {
  const SDKColorScheme scheme = requiredOnly();
  EXPECT_EQ(scheme.secondaryColorHex, "#00B4D8");
  EXPECT_EQ(scheme.surfaceColorHex, "#F5F5F5");
  EXPECT_EQ(scheme.secondaryButtonColorHex, "#E8F0FE");
  const Color primary = colorFromHex("#112233");
  const Color surface = colorFromHex("#F5F5F5");
  EXPECT_EQ(scheme.tertiaryColor(), primary);
  EXPECT_EQ(scheme.infoColor(), primary);
  EXPECT_EQ(scheme.progressIndicatorColor(), primary);
  EXPECT_EQ(scheme.surfaceVariantColor(), surface);
  EXPECT_EQ(scheme.tertiaryButtonColor(), surface);
  EXPECT_EQ(scheme.onTertiaryColor(), colorFromHex("#FFFFFF"));
  EXPECT_EQ(scheme.onSurfaceVariantColor(), colorFromHex("#000000"));
  EXPECT_EQ(scheme.tertiaryButtonTextColor(), colorFromHex("#000000"));
  EXPECT_EQ(scheme.faceDetectionOverlayColor(), colorFromHex("#00B4D8"));
  EXPECT_EQ(scheme.documentScanOverlayColor(), colorFromHex("#00B4D8"));
  EXPECT_EQ(scheme.outlineColor(), colorFromHex("#BDBDBD"));
  EXPECT_EQ(scheme.outlineVariantColor(), colorFromHex("#E0E0E0"));
  EXPECT_EQ(scheme.dividerColor(), colorFromHex("#E0E0E0"));

  // A role that is present is always parsed as written, so an empty string resolves through the
  // parser's fallback colour.
  SDKColorScheme empty = scheme;
  empty.tertiaryColorHex = "";  // present: not replaced by the primary colour
  EXPECT_EQ(empty.tertiaryColor(), colorFromHex(""));
  EXPECT_NE(empty.tertiaryColor(), primary);
  // The static helper parses exactly as colorFromHex does.
  EXPECT_EQ(SDKColorScheme::color("#F58220"), colorFromHex("#F58220"));
}

// requiredOnly writes 15 keys. Setting divider and info, even to an empty string, brings the count
// to 17, so unset optionals are left out rather than written as null.
TEST(SDKColorScheme, JsonRoundTripAndErrors) {
  const json encoded = requiredOnly().encode();
  EXPECT_EQ(encoded.size(), 15u);
  EXPECT_EQ(SDKColorScheme::decode(encoded), requiredOnly());

  SDKColorScheme full = requiredOnly();
  full.dividerColorHex = "#010203";
  full.infoColorHex = "";
  EXPECT_EQ(full.encode().size(), 17u);
  EXPECT_EQ(SDKColorScheme::decode(full.encode()), full);

  // On decode, a null optional reads as unset and unknown keys are skipped.
  json nullOptional = encoded;
  nullOptional["dividerColorHex"] = nullptr;
  nullOptional["unknown"] = 5;
  EXPECT_EQ(SDKColorScheme::decode(nullOptional).dividerColorHex, std::nullopt);

  // Required and optional fields follow the same rules: a missing key gives keyNotFound, null
  // gives valueNotFound, and a wrong type gives typeMismatch. The path is the bare key.
  const struct {
    const char* what;
    std::function<void(json&)> change;
    Kind kind;
    std::string path;
  } cases[] = {
      {"missing secondary", [](json& j) { j.erase("secondaryColorHex"); }, Kind::keyNotFound, "secondaryColorHex"},
      {"null primary", [](json& j) { j["primaryColorHex"] = nullptr; }, Kind::valueNotFound, "primaryColorHex"},
      {"number", [](json& j) { j["errorColorHex"] = 3; }, Kind::typeMismatch, "errorColorHex"},
      {"optional of wrong type", [](json& j) { j["outlineColorHex"] = true; }, Kind::typeMismatch, "outlineColorHex"},
      {"first in field order",
       [](json& j) {
         // With both faults present, primaryColorHex is reported because it comes earlier in field
         // order than warningColorHex.
         j.erase("warningColorHex");
         j["primaryColorHex"] = 1;
       },
       Kind::typeMismatch, "primaryColorHex"},
  };
  for (const auto& c : cases) {
    json document = encoded;
    c.change(document);
    const Failure failure = failureOf([&] { SDKColorScheme::decode(document); });
    EXPECT_EQ(failure.kind, c.kind) << c.what;
    EXPECT_EQ(failure.path, c.path) << c.what;
  }
  // A top level that is not a JSON object is a type mismatch.
  EXPECT_EQ(failureOf([] { SDKColorScheme::decode(json::array()); }).kind, Kind::typeMismatch);

  // Hex text is compared exactly, so a change of letter case makes two schemes unequal even though
  // both name the same colour.
  SDKColorScheme lower = requiredOnly();
  lower.primaryColorHex = "#aabbcc";
  SDKColorScheme upper = requiredOnly();
  upper.primaryColorHex = "#AABBCC";
  EXPECT_NE(lower, upper);
}

// Default records survive a round trip. The key counts fix how many fields each one writes:
// typography 20, styling 25, layout 20, animation 16, icons 25. Durations are written as integers,
// custom icons as an object, and default texts as an empty object.
TEST(ThemeRecords, DefaultRecordsRoundTrip) {
  EXPECT_EQ(SDKTypography::decode(SDKTypography{}.encode()), SDKTypography{});
  EXPECT_EQ(SDKTypography{}.encode().size(), 20u);
  EXPECT_EQ(SDKTypography{}.encode()["lineHeight"], 1.2);
  EXPECT_EQ(SDKComponentStyling{}.encode().size(), 25u);
  EXPECT_EQ(SDKComponentStyling::decode(SDKComponentStyling{}.encode()), SDKComponentStyling{});
  EXPECT_EQ(SDKLayoutConfig{}.encode().size(), 20u);
  EXPECT_EQ(SDKLayoutConfig::decode(SDKLayoutConfig{}.encode()), SDKLayoutConfig{});
  EXPECT_EQ(SDKAnimationConfig{}.encode().size(), 16u);
  EXPECT_TRUE(SDKAnimationConfig{}.encode()["fastAnimationDuration"].is_number_integer());
  EXPECT_EQ(SDKAnimationConfig::decode(SDKAnimationConfig{}.encode()), SDKAnimationConfig{});
  EXPECT_EQ(SDKIconThemeConfig{}.encode().size(), 25u);
  EXPECT_TRUE(SDKIconThemeConfig{}.encode()["customIcons"].is_object());
  EXPECT_EQ(SDKIconThemeConfig::decode(SDKIconThemeConfig{}.encode()), SDKIconThemeConfig{});
  EXPECT_EQ(SDKTextContent{}.encode(), json::object());
  EXPECT_EQ(SDKTextContent::decode(json::object()), SDKTextContent{});

  // maxContentWidth is an optional that the default fills in. Resetting it drops the key (19
  // remain), the record decodes back as unset, and it differs from the default. A null value also
  // decodes as unset.
  SDKLayoutConfig noWidth;
  noWidth.maxContentWidth.reset();
  EXPECT_EQ(noWidth.encode().size(), 19u);
  EXPECT_EQ(SDKLayoutConfig::decode(noWidth.encode()), noWidth);
  EXPECT_NE(noWidth, SDKLayoutConfig{});
  json nullWidth = SDKLayoutConfig{}.encode();
  nullWidth["maxContentWidth"] = nullptr;
  EXPECT_EQ(SDKLayoutConfig::decode(nullWidth).maxContentWidth, std::nullopt);

  // Map equality does not depend on the order in which entries were inserted.
  SDKIconThemeConfig icons;
  icons.customIcons = {{"check", "brand_check"}, {"warning", "brand_warning"}};
  SDKIconThemeConfig reordered;
  reordered.customIcons.emplace("warning", "brand_warning");
  reordered.customIcons.emplace("check", "brand_check");
  EXPECT_EQ(icons, reordered);
  EXPECT_EQ(SDKIconThemeConfig::decode(icons.encode()), icons);

  // Texts are optionals, so an empty string counts as set. It survives the round trip and differs
  // from an unset text.
  SDKTextContent texts;
  texts.welcomeTitle = "";
  texts.approvalDeclined = "No";
  EXPECT_EQ(SDKTextContent::decode(texts.encode()), texts);
  EXPECT_NE(texts, SDKTextContent{});
}

// Each case damages one key and checks the kind and path of the error. Integer fields treat
// fractions and values beyond int64 as dataCorrupted but text as typeMismatch. Keys match
// case-sensitively. Nested failures join the keys with a dot, as in colorScheme.errorColorHex or
// customIcons.check.
TEST(ThemeRecords, DecodingErrorsNameTheField) {
  const struct {
    const char* what;
    std::function<void()> decode;
    Kind kind;
    std::string path;
  } cases[] = {
      {"typography missing", [] { json j = SDKTypography{}.encode(); j.erase("paragraphSpacing"); SDKTypography::decode(j); },
       Kind::keyNotFound, "paragraphSpacing"},
      {"typography null", [] { json j = SDKTypography{}.encode(); j["headlineWeight"] = nullptr; SDKTypography::decode(j); },
       Kind::valueNotFound, "headlineWeight"},
      {"typography text size", [] { json j = SDKTypography{}.encode(); j["headlineLarge"] = "32"; SDKTypography::decode(j); },
       Kind::typeMismatch, "headlineLarge"},
      {"grid fraction", [] { json j = SDKLayoutConfig{}.encode(); j["gridColumns"] = 2.5; SDKLayoutConfig::decode(j); },
       Kind::dataCorrupted, "gridColumns"},
      {"grid beyond int64",
       [] { json j = SDKLayoutConfig{}.encode(); j["gridColumns"] = json::parse("18446744073709551616"); SDKLayoutConfig::decode(j); },
       Kind::dataCorrupted, "gridColumns"},
      {"grid as text", [] { json j = SDKLayoutConfig{}.encode(); j["gridColumns"] = "2"; SDKLayoutConfig::decode(j); },
       Kind::typeMismatch, "gridColumns"},
      {"layout missing", [] { json j = SDKLayoutConfig{}.encode(); j.erase("faceOverlaySizeRatio"); SDKLayoutConfig::decode(j); },
       Kind::keyNotFound, "faceOverlaySizeRatio"},
      {"styling null", [] { json j = SDKComponentStyling{}.encode(); j["cardPadding"] = nullptr; SDKComponentStyling::decode(j); },
       Kind::valueNotFound, "cardPadding"},
      {"styling key case",
       [] { json j = SDKComponentStyling{}.encode(); j["ButtonHeight"] = j["buttonHeight"]; j.erase("buttonHeight"); SDKComponentStyling::decode(j); },
       Kind::keyNotFound, "buttonHeight"},
      {"duration as text", [] { json j = SDKAnimationConfig{}.encode(); j["fastAnimationDuration"] = "150"; SDKAnimationConfig::decode(j); },
       Kind::typeMismatch, "fastAnimationDuration"},
      {"duration fraction", [] { json j = SDKAnimationConfig{}.encode(); j["longAnimationDuration"] = 0.5; SDKAnimationConfig::decode(j); },
       Kind::dataCorrupted, "longAnimationDuration"},
      {"switch as number", [] { json j = SDKAnimationConfig{}.encode(); j["enableStatusAnimations"] = 1; SDKAnimationConfig::decode(j); },
       Kind::typeMismatch, "enableStatusAnimations"},
      {"spring missing", [] { json j = SDKAnimationConfig{}.encode(); j.erase("springBlendDuration"); SDKAnimationConfig::decode(j); },
       Kind::keyNotFound, "springBlendDuration"},
      {"icons first missing",
       [] { json j = SDKIconThemeConfig{}.encode(); j.erase("smallIconSize"); j.erase("customIcons"); SDKIconThemeConfig::decode(j); },
       Kind::keyNotFound, "smallIconSize"},
      {"custom icon value", [] { json j = SDKIconThemeConfig{}.encode(); j["customIcons"] = {{"check", 3}}; SDKIconThemeConfig::decode(j); },
       Kind::typeMismatch, "customIcons.check"},
      {"text number", [] { SDKTextContent::decode({{"welcomeTitle", 4}}); }, Kind::typeMismatch, "welcomeTitle"},
      {"config without textContent", [] { json j = sample().encode(); j.erase("textContent"); EnhancedSDKThemeConfiguration::decode(j); },
       Kind::keyNotFound, "textContent"},
      {"config null sub-record", [] { json j = sample().encode(); j["layoutConfig"] = nullptr; EnhancedSDKThemeConfiguration::decode(j); },
       Kind::valueNotFound, "layoutConfig"},
      {"config brand number", [] { json j = sample().encode(); j["brandName"] = 7; EnhancedSDKThemeConfiguration::decode(j); },
       Kind::typeMismatch, "brandName"},
      {"nested path",
       [] { json j = sample().encode(); j["colorScheme"].erase("errorColorHex"); EnhancedSDKThemeConfiguration::decode(j); },
       Kind::keyNotFound, "colorScheme.errorColorHex"},
  };
  for (const auto& c : cases) {
    const Failure failure = failureOf(c.decode);
    EXPECT_EQ(failure.kind, c.kind) << c.what;
    EXPECT_EQ(failure.path, c.path) << c.what;
  }

  // An integer is accepted into a double field (11 reads as 11.0), and unknown keys are skipped.
  json integers = SDKTypography{}.encode();
  integers["caption"] = 11;
  integers["extra"] = "ignored";
  EXPECT_EQ(SDKTypography::decode(integers).caption, 11.0);
  // Text keys must match exactly, so the snake_case and PascalCase spellings are skipped, and a
  // null welcomeTitle reads as unset.
  json ignoredKeys = json::object({{"welcome_title", "x"}, {"WelcomeTitle", "y"}, {"welcomeTitle", nullptr}});
  EXPECT_EQ(SDKTextContent::decode(ignoredKeys), SDKTextContent{});
}

// Encoding rejects NaN and ±infinity in any double field, including the optional maxContentWidth.
// It throws an EncodingError whose path is the sub-record key followed by the field. Every case
// starts from a darkPurple preset.
TEST(ThemeRecords, NumbersThatAreNotFiniteFailTheEncodeNamingTheField) {
  using Theme = EnhancedSDKThemeConfiguration;
  const std::pair<std::string, std::function<void(Theme&)>> cases[] = {
      {"typography.headlineLarge", [](Theme& t) { t.typography.headlineLarge = std::nan(""); }},
      {"typography.paragraphSpacing", [](Theme& t) { t.typography.paragraphSpacing = INFINITY; }},
      {"componentStyling.pressedOpacity", [](Theme& t) { t.componentStyling.pressedOpacity = -INFINITY; }},
      {"layoutConfig.screenPadding", [](Theme& t) { t.layoutConfig.screenPadding = std::nan(""); }},
      {"layoutConfig.maxContentWidth", [](Theme& t) { t.layoutConfig.maxContentWidth = INFINITY; }},
      {"animationConfig.springBlendDuration", [](Theme& t) { t.animationConfig.springBlendDuration = std::nan(""); }},
      {"iconTheme.smallIconSize", [](Theme& t) { t.iconTheme.smallIconSize = std::nan(""); }},
      {"iconTheme.mediumIconSize", [](Theme& t) { t.iconTheme.mediumIconSize = INFINITY; }},
      {"iconTheme.largeIconSize", [](Theme& t) { t.iconTheme.largeIconSize = -INFINITY; }},
      {"iconTheme.extraLargeIconSize", [](Theme& t) { t.iconTheme.extraLargeIconSize = std::nan(""); }},
  };
  for (const auto& [path, spoil] : cases) {
    Theme theme = Theme::darkPurple();
    spoil(theme);
    try {
      theme.encode();
      ADD_FAILURE() << path << " encoded";
    } catch (const EncodingError& error) {
      EXPECT_EQ(error.codingPath(), path);
    }
  }
  // Encoding the sub-record directly gives a path with no typography. prefix. headlineMedium is
  // reported although caption is also infinite. The rethrow lets EXPECT_THROW confirm the
  // exception type once the path has been checked.
  Theme both = Theme::darkPurple();  // the first in field order is named
  both.typography.caption = INFINITY;
  both.typography.headlineMedium = INFINITY;
  EXPECT_THROW(
      {
        try {
          both.typography.encode();
        } catch (const EncodingError& error) {
          EXPECT_EQ(error.codingPath(), "headlineMedium");
          throw;
        }
      },
      EncodingError);
}

// Equality goes field by field. A NaN field makes a record unequal to itself, -0.0 equals 0.0, and
// strings are compared by text, yet composed and decomposed accents compare as equal.
TEST(ThemeRecords, EqualityFollowsTheFields) {
  SDKTypography nan;
  nan.letterSpacing = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(nan == nan);
  SDKTypography negativeZero;
  negativeZero.letterSpacing = -0.0;
  EXPECT_EQ(negativeZero, SDKTypography{});
  SDKTypography family;
  family.fontFamily = "Default";
  EXPECT_NE(family, SDKTypography{});
  SDKTypography composed;
  composed.fontFamily = "caf\u00E9";
  SDKTypography decomposed;
  decomposed.fontFamily = "cafe\u0301";
  EXPECT_EQ(composed, decomposed);
  SDKAnimationConfig slide;
  slide.pageTransitionStyle = "Slide";
  EXPECT_NE(slide, SDKAnimationConfig{});
  SDKLayoutConfig columns;
  columns.gridColumns = 3;
  EXPECT_NE(columns, SDKLayoutConfig{});
}

// Maps are equal when their key sets and the values under each key are equal,
// keys and values compared under canonical equivalence, whatever their byte order.
TEST(ThemeRecords, IconMapsCompareKeysCanonically) {
  using Icons = std::map<std::string, std::string>;
  // These are two byte spellings of the same accented word. The composed one sorts after "caff"
  // and the decomposed one before it, so the maps cannot simply be compared entry by entry in
  // sorted order.
  const std::string composed = "caf\u00E9";
  const std::string decomposed = "cafe\u0301";
  struct Case {
    Icons left, right;
    bool equal;
  };
  const Case cases[] = {
      // "caff" sorts after "cafe" + U+0301 and before "café".
      {{{composed, "a"}, {"caff", "b"}}, {{decomposed, "a"}, {"caff", "b"}}, true},
      {{{"cafe", "a"}, {composed, "b"}}, {{"cafe", "a"}, {decomposed, "b"}}, true},
      {{{composed, composed}}, {{decomposed, decomposed}}, true},
      {{{composed, "a"}, {"caff", "b"}}, {{decomposed, "b"}, {"caff", "a"}}, false},
      {{{composed, "a"}, {"caff", "b"}}, {{decomposed, "a"}, {"cafg", "b"}}, false},
      {{{composed, "a"}}, {{"cafe", "a"}}, false},
      // Two spellings of one key in one map are two entries, each needing its match.
      {{{composed, "a"}, {decomposed, "b"}}, {{composed, "b"}, {decomposed, "a"}}, true},
      {{{composed, "a"}, {decomposed, "a"}}, {{composed, "a"}, {"caff", "a"}}, false},
  };
  // Each pair is compared in both directions, so the rule must be symmetric. Failures print both
  // maps as JSON.
  for (const Case& c : cases) {
    SDKIconThemeConfig left, right;
    left.customIcons = c.left;
    right.customIcons = c.right;
    EXPECT_EQ(left == right, c.equal) << json(c.left).dump() << " / " << json(c.right).dump();
    EXPECT_EQ(right == left, c.equal) << json(c.right).dump() << " / " << json(c.left).dump();
  }
}

// The nine standard weight names match without regard to case. Hyphenated, numeric, padded or
// empty names fall back to regular.
TEST(ThemeRecords, WeightsAndFonts) {
  using platform::ui::FontWeight;
  const std::pair<const char*, FontWeight> weights[] = {
      {"UltraLight", FontWeight::ultraLight}, {"thin", FontWeight::thin},     {"LIGHT", FontWeight::light},
      {"regular", FontWeight::regular},       {"Medium", FontWeight::medium}, {"SemiBold", FontWeight::semibold},
      {"BOLD", FontWeight::bold},             {"heavy", FontWeight::heavy},   {"Black", FontWeight::black},
      {"semi-bold", FontWeight::regular},     {"extrabold", FontWeight::regular}, {"700", FontWeight::regular},
      {" bold", FontWeight::regular},         {"", FontWeight::regular},
  };
  for (const auto& [name, weight] : weights) EXPECT_EQ(SDKTypography::fontWeightFromString(name), weight) << name;

  // Default fonts are system fonts at each style's size and weight: 32 bold headline, 18 medium
  // title, 12 regular small body, 14 medium label.
  const SDKTypography typography;
  EXPECT_EQ(typography.getHeadlineLargeFont(), platform::ui::Font::system(32, FontWeight::bold));
  EXPECT_EQ(typography.getTitleMediumFont(), platform::ui::Font::system(18, FontWeight::medium));
  EXPECT_EQ(typography.getBodySmallFont(), platform::ui::Font::system(12, FontWeight::regular));
  EXPECT_EQ(typography.getLabelFont(), platform::ui::Font::system(14, FontWeight::medium));
  // An empty family and "system" both give the system font. Any other family gives a custom font
  // by that name and size, without the weight: thin is set here yet does not appear in the result.
  SDKTypography empty;
  empty.fontFamily = "";
  EXPECT_EQ(empty.getCaptionFont(), typography.getCaptionFont());
  SDKTypography unknown;
  unknown.fontFamily = "system";
  EXPECT_EQ(unknown.getHeadlineSmallFont(), platform::ui::Font::system(24, FontWeight::bold));
  SDKTypography lato;
  lato.fontFamily = "Lato Black";
  lato.headlineWeight = "thin";
  EXPECT_EQ(lato.getHeadlineLargeFont(), platform::ui::Font::custom("Lato Black", 32));
}

// Durations are stored in milliseconds and divided by 1000 (250 → 0.25, 1 → 0.001, -300 → -0.3).
// Curve names match linear, easeIn, easeOut or spring without regard to case. Anything else,
// including ease-in or bounce, gives easeInOut. The default button animation is spring(0.3, 0.7).
TEST(ThemeRecords, CurvesAndTransitions) {
  using platform::ui::Animation;
  using platform::ui::Transition;
  SDKAnimationConfig config;
  EXPECT_EQ(config.fastAnimation(), Animation::easeInOut(0.15));
  EXPECT_EQ(config.extraLongAnimation(), Animation::easeInOut(1.0));
  EXPECT_EQ(config.buttonAnimation(), Animation::spring(0.3, 0.7));
  EXPECT_EQ(config.pageTransitionAnimation(), Animation::easeInOut(0.3));
  EXPECT_EQ(config.pageTransition(), Transition::slide);
  EXPECT_EQ(config.modalTransition(), Transition::opacity);

  config.defaultAnimationCurve = "Linear";
  EXPECT_EQ(config.longAnimation(), Animation::linear(0.5));
  config.defaultAnimationCurve = "EASEIN";
  EXPECT_EQ(config.mediumAnimation(), Animation::easeIn(0.3));
  config.defaultAnimationCurve = "ease-in";
  EXPECT_EQ(config.mediumAnimation(), Animation::easeInOut(0.3));
  config.defaultAnimationCurve = "spring";
  EXPECT_EQ(config.fastAnimation(), config.springAnimation());
  config.buttonAnimationCurve = "easeOut";
  config.mediumAnimationDuration = 250;
  EXPECT_EQ(config.buttonAnimation(), Animation::easeOut(0.25));
  config.buttonAnimationCurve = "bounce";
  EXPECT_EQ(config.buttonAnimation(), Animation::easeInOut(0.25));
  config.fastAnimationDuration = -300;
  config.defaultAnimationCurve = "linear";
  EXPECT_EQ(config.fastAnimation(), Animation::linear(-0.3));
  config.fastAnimationDuration = 1;
  EXPECT_EQ(config.fastAnimation(), Animation::linear(0.001));
  // With button animations switched off there is no button animation at all, rather than an
  // instant one.
  config.enableButtonAnimations = false;
  EXPECT_EQ(config.buttonAnimation(), std::nullopt);

  // Page styles map none to identity, scale to scale and fade to opacity, and an unknown name
  // gives slide.
  const std::pair<const char*, Transition> pages[] = {
      {"NONE", Transition::identity}, {"Scale", Transition::scale}, {"fade", Transition::opacity}, {"zoom", Transition::slide}};
  for (const auto& [style, transition] : pages) {
    config.pageTransitionStyle = style;
    EXPECT_EQ(config.pageTransition(), transition) << style;
  }
  // Modal styles do not treat none as identity: they fall back to the opacity default. SLIDE still
  // matches without regard to case.
  config.modalTransitionStyle = "none";
  EXPECT_EQ(config.modalTransition(), Transition::opacity);
  config.modalTransitionStyle = "SLIDE";
  EXPECT_EQ(config.modalTransition(), Transition::slide);
  // Switching page transitions off overrides the fade style with identity and removes the page
  // animation.
  config.pageTransitionStyle = "fade";
  config.enablePageTransitions = false;
  EXPECT_EQ(config.pageTransition(), Transition::identity);
  EXPECT_EQ(config.pageTransitionAnimation(), std::nullopt);
}

// Screen insets apply the 16-point padding on all four sides, or on only the horizontal or
// vertical pair. The document overlay is the width minus 48 (393 → 345), with height = width /
// 0.63 (≈ 547.619). Widths under 48 go negative, and an aspect of 0 makes the height infinite. The
// face overlay is width × 0.7, so 393 gives 275.1 in floating point.
TEST(ThemeRecords, LayoutAndShadowArithmetic) {
  const SDKLayoutConfig layout;
  EXPECT_EQ(layout.screenInsets(), (platform::ui::EdgeInsets{16, 16, 16, 16}));
  EXPECT_EQ(layout.screenHorizontalInsets(), (platform::ui::EdgeInsets{0, 16, 0, 16}));
  EXPECT_EQ(layout.screenVerticalInsets(), (platform::ui::EdgeInsets{16, 0, 16, 0}));
  EXPECT_EQ(layout.documentOverlaySize(393).width, 345);
  EXPECT_NEAR(layout.documentOverlaySize(393).height, 547.619, 0.001);
  EXPECT_EQ(layout.documentOverlaySize(48).width, 0);
  EXPECT_EQ(layout.documentOverlaySize(40).width, -8);  // unguarded, as written
  EXPECT_NEAR(layout.documentOverlaySize(40).height, -12.698, 0.001);
  EXPECT_EQ(layout.faceOverlaySize(100), 70);
  EXPECT_EQ(layout.faceOverlaySize(393), 275.09999999999997);
  SDKLayoutConfig flat;
  flat.documentOverlayAspectRatio = 0;
  EXPECT_TRUE(std::isinf(flat.documentOverlaySize(393).height));

  // Each default shadow is half its elevation, and a negative card elevation stays negative (-6 →
  // -3).
  SDKComponentStyling styling;
  EXPECT_EQ(styling.buttonShadow(), 1);
  EXPECT_EQ(styling.cardShadow(), 2);
  EXPECT_EQ(styling.dialogShadow(), 4);
  EXPECT_EQ(styling.bottomSheetShadow(), 8);
  styling.cardElevation = -6;
  EXPECT_EQ(styling.cardShadow(), -3);
}

// colorForCategory maps each of the 19 categories, in enum order, to one default icon colour.
TEST(ThemeRecords, IconsAndTexts) {
  const SDKIconThemeConfig icons;
  const char* expected[] = {"#003DA5", "#00B4D8", "#FF6B6B", "#BDBDBD", "#003DA5", "#00B4D8", "#00B4D8",
                            "#FF9800", "#D32F2F", "#4CAF50", "#00B4D8", "#003DA5", "#00B4D8", "#4CAF50",
                            "#4CAF50", "#00B4D8", "#4CAF50", "#BDBDBD", "#FF9800"};
  for (int role = 0; role < 19; ++role) {
    EXPECT_EQ(icons.colorForCategory(static_cast<IconCategory>(role)), colorFromHex(expected[role])) << role;
  }
  // Colour fields compare as text, so #FFF and #FFFFFF make the records differ while both resolve
  // to the same Color.
  SDKIconThemeConfig spelled;
  spelled.primaryIconColorHex = "#FFF";
  SDKIconThemeConfig spelledLong;
  spelledLong.primaryIconColorHex = "#FFFFFF";
  EXPECT_NE(spelled, spelledLong);
  EXPECT_EQ(spelled.primaryIconColor(), spelledLong.primaryIconColor());
  // A custom icon named check has the same identifier as the built-in check icon.
  EXPECT_EQ(SDKIcon::custom("check").identifier(), SDKIcon::check().identifier());

  // hasCustomText ignores passportScanTitle but turns true once getStartedButton is set, even to
  // an empty string. text() finds a field by its camelCase or snake_case name but not by
  // PascalCase, and returns the fallback while the field is unset.
  SDKTextContent texts;
  EXPECT_FALSE(texts.hasCustomText());
  texts.passportScanTitle = "Passport";
  EXPECT_FALSE(texts.hasCustomText());
  EXPECT_EQ(texts.text("passportScanTitle", "fallback"), "Passport");
  EXPECT_EQ(texts.text("passport_scan_title", "fallback"), "Passport");
  EXPECT_EQ(texts.text("PassportScanTitle", "fallback"), "fallback");
  EXPECT_EQ(texts.text("welcomeTitle", "fallback"), "fallback");
  texts.getStartedButton = "";
  EXPECT_TRUE(texts.hasCustomText());
  EXPECT_EQ(texts.text("get_started_button", "fallback"), "");
}

// validate returns its messages in a fixed order: empty brand (a single space passes), primary
// text equal to background text (compared exactly, so a case difference passes), body size under
// 12, button height under 44.
TEST(EnhancedSDKThemeConfiguration, ValidationRules) {
  EXPECT_TRUE(sample().validate().empty());
  EXPECT_EQ(sample().withBrandName("").validate(), std::vector<std::string>{"Brand name cannot be empty"});
  EXPECT_TRUE(sample().withBrandName(" ").isValid());

  SDKColorScheme same = requiredOnly();
  same.backgroundColorHex = same.primaryColorHex = "#FFFFFF";
  EXPECT_EQ(sample().withColors(same).validate(),
            std::vector<std::string>{"Primary color should contrast with background color"});
  same.backgroundColorHex = "#ffffff";
  EXPECT_TRUE(sample().withColors(same).isValid());

  // Values exactly at the limits pass, and a NaN body size also passes the size check.
  EnhancedSDKThemeConfiguration limits = sample();
  limits.typography.bodyLarge = 12;
  limits.componentStyling.buttonHeight = 44;
  EXPECT_TRUE(limits.isValid());
  limits.typography.bodyLarge = std::nan("");
  EXPECT_TRUE(limits.isValid());

  EnhancedSDKThemeConfiguration all = sample().withBrandName("");
  all.colorScheme.backgroundColorHex = all.colorScheme.primaryColorHex;
  all.typography.bodyLarge = 11.9;
  all.componentStyling.buttonHeight = 43.9;
  EXPECT_EQ(all.validate(), (std::vector<std::string>{"Brand name cannot be empty",
                                                      "Primary color should contrast with background color",
                                                      "Body text size should be at least 12pt for readability",
                                                      "Button height should be at least 44pt for iOS touch targets"}));
  // The last debug line reports how many validation issues there are, without making the word
  // singular for one issue.
  EXPECT_TRUE(all.debugDescription().ends_with("\n- Validation: ⚠️ 4 issues"));
  EXPECT_TRUE(sample().withBrandName("").debugDescription().ends_with("\n- Validation: ⚠️ 1 issues"));
}

// debugDescription writes fixed fields one per line. A missing logo shows as none, sizes carry one
// decimal place, and missing custom text shows as no.
TEST(EnhancedSDKThemeConfiguration, DebugDescription) {
  EXPECT_EQ(sample().debugDescription(),
            "Enhanced SDK Theme Configuration:\n- Brand: Brand\n- Logo: none\n- Primary Color: #112233\n"
            "- Secondary Color: #00B4D8\n- Background: #445566\n- Font Family: default\n- Icon Style: default\n"
            "- Button Height: 48.0pt\n- Screen Padding: 16.0pt\n- Animations: enabled\n- Custom Text: no\n"
            "- Validation: ✅ valid");
  EnhancedSDKThemeConfiguration other = sample();
  // An empty logo is printed as nothing rather than none. Switching off only page transitions
  // already reports animations as disabled.
  other.brandLogo = "";
  other.componentStyling.buttonHeight = 50.5;
  other.animationConfig.enablePageTransitions = false;
  other.textContent.processingTitle = "Wait";
  const std::string text = other.debugDescription();
  EXPECT_NE(text.find("\n- Logo: \n"), std::string::npos);
  EXPECT_NE(text.find("\n- Button Height: 50.5pt\n"), std::string::npos);
  EXPECT_NE(text.find("\n- Animations: disabled\n"), std::string::npos);
  EXPECT_NE(text.find("\n- Custom Text: yes\n"), std::string::npos);
}

// An unset logo is left out of the JSON. A null logo and extra keys still decode to the same
// configuration.
TEST(EnhancedSDKThemeConfiguration, JsonAndCopies) {
  EnhancedSDKThemeConfiguration config = sample();
  const json encoded = config.encode();
  EXPECT_FALSE(encoded.contains("brandLogo"));
  EXPECT_EQ(EnhancedSDKThemeConfiguration::decode(encoded), config);
  json nullLogo = encoded;
  nullLogo["brandLogo"] = nullptr;
  nullLogo["extra"] = {1, 2};
  EXPECT_EQ(EnhancedSDKThemeConfiguration::decode(nullLogo), config);
  // An empty logo counts as set: it is kept on encode and makes the configuration differ from
  // sample().
  config.brandLogo = "";
  EXPECT_NE(config, sample());
  EXPECT_EQ(EnhancedSDKThemeConfiguration::decode(config.encode()), config);

  // The with… methods return changed copies. The original is left unchanged, and renaming back
  // restores equality.
  const EnhancedSDKThemeConfiguration before = sample();
  const EnhancedSDKThemeConfiguration renamed = before.withBrandName("Other");
  EXPECT_EQ(renamed.brandName, "Other");
  EXPECT_EQ(renamed.withBrandName("Brand"), before);
  SDKTypography bigger;
  bigger.bodyLarge = 20;
  EXPECT_EQ(before.withTypography(bigger).typography, bigger);
  EXPECT_EQ(before.withTypography(bigger).colorScheme, before.colorScheme);
  EXPECT_EQ(before, sample());
}

// Each preset passes validation and survives a round trip. quelloraDefault has fixed debug text
// and default typography.
TEST(BuiltInThemes, PresetsAndBrandBuilder) {
  for (const auto& preset : {EnhancedSDKThemeConfiguration::quelloraDefault(), EnhancedSDKThemeConfiguration::lightBlue(),
                             EnhancedSDKThemeConfiguration::darkPurple()}) {
    EXPECT_TRUE(preset.isValid()) << preset.brandName;
    EXPECT_EQ(EnhancedSDKThemeConfiguration::decode(preset.encode()), preset);
  }
  const std::string quellora = EnhancedSDKThemeConfiguration::quelloraDefault().debugDescription();
  EXPECT_EQ(quellora,
            "Enhanced SDK Theme Configuration:\n- Brand: Quellora\n- Logo: logo_ios\n- Primary Color: #FFFFFF\n"
            "- Secondary Color: #F58220\n- Background: #22354D\n- Font Family: default\n- Icon Style: default\n"
            "- Button Height: 48.0pt\n- Screen Padding: 16.0pt\n- Animations: enabled\n- Custom Text: yes\n"
            "- Validation: ✅ valid");
  EXPECT_NE(EnhancedSDKThemeConfiguration::darkPurple().debugDescription().find("- Logo: none\n- Primary Color: #6366F1\n"
                                                                                "- Secondary Color: #EC4899\n- Background: #1F2937"),
            std::string::npos);
  EXPECT_EQ(EnhancedSDKThemeConfiguration::quelloraDefault().typography, SDKTypography{});

  // Each preset call builds a new value, so editing one returned copy does not affect the next
  // call.
  EnhancedSDKThemeConfiguration first = EnhancedSDKThemeConfiguration::lightBlue();
  first.brandName = "Changed";
  EXPECT_EQ(EnhancedSDKThemeConfiguration::lightBlue().brandName, "Verify");

  // forBrand fills every field lightBlue has except the secondary button colour. Once that is set
  // to #E8F0FE, the two are equal.
  EnhancedSDKThemeConfiguration built =
      EnhancedSDKThemeConfiguration::forBrand("Verify", "#003DA5", "#00B4D8", "#FFFFFF", std::nullopt);
  EXPECT_NE(built, EnhancedSDKThemeConfiguration::lightBlue());
  built.colorScheme.secondaryButtonColorHex = "#E8F0FE";
  EXPECT_EQ(built, EnhancedSDKThemeConfiguration::lightBlue());

  // forBrand copies primary and secondary into the button and icon colours exactly as written and
  // does not validate them. validate then reports both problems.
  const auto odd = EnhancedSDKThemeConfiguration::forBrand("", "#abc", "#def", "#abc", "logo");
  EXPECT_EQ(odd.validate(), (std::vector<std::string>{"Brand name cannot be empty",
                                                      "Primary color should contrast with background color"}));
  EXPECT_EQ(odd.colorScheme.primaryButtonColorHex, "#abc");
  EXPECT_EQ(odd.colorScheme.secondaryButtonColorHex, "#def");
  EXPECT_EQ(odd.iconTheme.primaryIconColorHex, "#abc");
  EXPECT_EQ(odd.iconTheme.secondaryIconColorHex, "#def");
  EXPECT_EQ(odd.brandLogo, "logo");
}

}  // namespace
}  // namespace Quellora
