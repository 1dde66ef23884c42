/*
 * Turns the animation settings into platform animations and transitions, and carries them to and
 * from JSON. Curve and style names are matched after lowercasing; easeInOut, slide and opacity are
 * the fallbacks. Durations are whole milliseconds, converted to seconds on each call. The enable
 * flags can make the button and page animations absent. The view helpers attach the result with a
 * key that is a new UUID string each time.
 */
#include "quellora/SDKAnimationConfig.h"

#include <nlohmann/json.hpp>

#include "platform/device/DeviceInfo.h"
#include "platform/ui/Animation.h"
#include "platform/ui/View.h"
#include "sdk/JSONFields.h"
#include "sdk/UnicodeText.h"
#include "theme/TextEquality.h"

namespace Quellora {

using platform::ui::Animation;
using platform::ui::Transition;
using platform::ui::View;

// The milliseconds are divided by 1000 before the curve is matched. For example, 300 with "EaseIn"
// lowercases to "easein" and gives easeIn(0.3). The text "ease-in" matches nothing and falls back
// to easeInOut(0.3).
Animation SDKAnimationConfig::animation(int64_t milliseconds, const std::string& curve) const {
  const double seconds = static_cast<double>(milliseconds) / 1000.0;
  const std::string name = UnicodeText::lowercased(curve);
  if (name == "linear") return Animation::linear(seconds);
  if (name == "easein") return Animation::easeIn(seconds);
  if (name == "easeout") return Animation::easeOut(seconds);
  if (name == "easeinout") return Animation::easeInOut(seconds);
  // A spring ignores the duration entirely and uses the spring fields instead.
  if (name == "spring") return springAnimation();
  return Animation::easeInOut(seconds);
}

// springBlendDuration is decoded and encoded but not used here.
Animation SDKAnimationConfig::springAnimation() const { return Animation::spring(springResponse, springDampingFraction); }

// The four sized animations all use defaultAnimationCurve; only the button animation reads
// buttonAnimationCurve.
Animation SDKAnimationConfig::fastAnimation() const { return animation(fastAnimationDuration, defaultAnimationCurve); }
Animation SDKAnimationConfig::mediumAnimation() const {
  return animation(mediumAnimationDuration, defaultAnimationCurve);
}
Animation SDKAnimationConfig::longAnimation() const { return animation(longAnimationDuration, defaultAnimationCurve); }
Animation SDKAnimationConfig::extraLongAnimation() const {
  return animation(extraLongAnimationDuration, defaultAnimationCurve);
}

// Gives an absent value when disabled, rather than a zero-length animation, so the caller can tell
// the two cases apart.
std::optional<Animation> SDKAnimationConfig::buttonAnimation() const {
  if (!enableButtonAnimations) return std::nullopt;
  return animation(mediumAnimationDuration, buttonAnimationCurve);
}

// Uses the medium duration; there is no separate page duration field.
std::optional<Animation> SDKAnimationConfig::pageTransitionAnimation() const {
  if (!enablePageTransitions) return std::nullopt;
  return animation(mediumAnimationDuration, defaultAnimationCurve);
}

// When page transitions are disabled, the result is identity whatever the style. An unknown style
// gives slide, while "none" gives identity explicitly.
Transition SDKAnimationConfig::pageTransition() const {
  if (!enablePageTransitions) return Transition::identity;
  const std::string style = UnicodeText::lowercased(pageTransitionStyle);
  if (style == "fade") return Transition::opacity;
  if (style == "scale") return Transition::scale;
  if (style == "none") return Transition::identity;
  return Transition::slide;
}

// No enable flag is checked here, so modal transitions always apply. An unknown style gives
// opacity.
Transition SDKAnimationConfig::modalTransition() const {
  const std::string style = UnicodeText::lowercased(modalTransitionStyle);
  if (style == "slide") return Transition::slide;
  if (style == "scale") return Transition::scale;
  return Transition::opacity;
}

namespace {
// Absent: no animation here, whatever an enclosing one asks.
View keyedOnFreshUUID(const View& view, const std::optional<Animation>& animation) {
  // The key is a new UUID string on every call, so it never equals the key from the previous call.
  return view.animation(animation.value_or(Animation::none()), platform::makeUUIDString());
}
}  // namespace

View SDKAnimationConfig::withButtonAnimation(const View& view) const {
  return keyedOnFreshUUID(view, buttonAnimation());
}

View SDKAnimationConfig::withPageTransition(const View& view) const {
  // The transition is applied first, then the animation, which is absent when page transitions are
  // off.
  return keyedOnFreshUUID(view.transition(pageTransition()), pageTransitionAnimation());
}

// Every field is required; none falls back to the type defaults when its key is missing.
SDKAnimationConfig SDKAnimationConfig::decode(const nlohmann::json& json, const std::string& path) {
  const JSONFields fields(json, path);
  SDKAnimationConfig animation;
  animation.enablePageTransitions = fields.requireBool("enablePageTransitions");
  animation.enableButtonAnimations = fields.requireBool("enableButtonAnimations");
  animation.enableProgressAnimations = fields.requireBool("enableProgressAnimations");
  animation.enableLoadingAnimations = fields.requireBool("enableLoadingAnimations");
  animation.enableStatusAnimations = fields.requireBool("enableStatusAnimations");
  // Durations must be whole numbers, matching the integer millisecond fields.
  animation.fastAnimationDuration = fields.requireWholeNumber("fastAnimationDuration");
  animation.mediumAnimationDuration = fields.requireWholeNumber("mediumAnimationDuration");
  animation.longAnimationDuration = fields.requireWholeNumber("longAnimationDuration");
  animation.extraLongAnimationDuration = fields.requireWholeNumber("extraLongAnimationDuration");
  animation.pageTransitionStyle = fields.requireString("pageTransitionStyle");
  animation.modalTransitionStyle = fields.requireString("modalTransitionStyle");
  animation.defaultAnimationCurve = fields.requireString("defaultAnimationCurve");
  animation.buttonAnimationCurve = fields.requireString("buttonAnimationCurve");
  animation.springResponse = fields.requireDouble("springResponse");
  animation.springDampingFraction = fields.requireDouble("springDampingFraction");
  animation.springBlendDuration = fields.requireDouble("springBlendDuration");
  return animation;
}

// Writes the same keys as decode. The three doubles go through putNumber, and the other fields are
// assigned directly.
nlohmann::json SDKAnimationConfig::encode() const {
  nlohmann::json json = nlohmann::json::object();
  json["enablePageTransitions"] = enablePageTransitions;
  json["enableButtonAnimations"] = enableButtonAnimations;
  json["enableProgressAnimations"] = enableProgressAnimations;
  json["enableLoadingAnimations"] = enableLoadingAnimations;
  json["enableStatusAnimations"] = enableStatusAnimations;
  json["fastAnimationDuration"] = fastAnimationDuration;
  json["mediumAnimationDuration"] = mediumAnimationDuration;
  json["longAnimationDuration"] = longAnimationDuration;
  json["extraLongAnimationDuration"] = extraLongAnimationDuration;
  json["pageTransitionStyle"] = pageTransitionStyle;
  json["modalTransitionStyle"] = modalTransitionStyle;
  json["defaultAnimationCurve"] = defaultAnimationCurve;
  json["buttonAnimationCurve"] = buttonAnimationCurve;
  putNumber(json, "springResponse", springResponse);
  putNumber(json, "springDampingFraction", springDampingFraction);
  putNumber(json, "springBlendDuration", springBlendDuration);
  return json;
}

// Text is compared with sameText and doubles with ==, so a NaN spring value makes the two
// configurations unequal even when compared with itself.
bool SDKAnimationConfig::operator==(const SDKAnimationConfig& other) const {
  return enablePageTransitions == other.enablePageTransitions &&
         enableButtonAnimations == other.enableButtonAnimations &&
         enableProgressAnimations == other.enableProgressAnimations &&
         enableLoadingAnimations == other.enableLoadingAnimations &&
         enableStatusAnimations == other.enableStatusAnimations &&
         fastAnimationDuration == other.fastAnimationDuration &&
         mediumAnimationDuration == other.mediumAnimationDuration &&
         longAnimationDuration == other.longAnimationDuration &&
         extraLongAnimationDuration == other.extraLongAnimationDuration &&
         sameText(pageTransitionStyle, other.pageTransitionStyle) &&
         sameText(modalTransitionStyle, other.modalTransitionStyle) &&
         sameText(defaultAnimationCurve, other.defaultAnimationCurve) &&
         sameText(buttonAnimationCurve, other.buttonAnimationCurve) &&
         springResponse == other.springResponse &&
         springDampingFraction == other.springDampingFraction &&
         springBlendDuration == other.springBlendDuration;
}
}  // namespace Quellora
