#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "quellora/Export.h"

namespace Quellora {

namespace platform::ui {
struct Animation;
enum class Transition;
class View;
}  // namespace platform::ui

// The animation settings of a theme: switches, durations in milliseconds,
// transition and curve names (lower-cased and matched exactly; unknown names
// select a fallback) and spring parameters.
struct QUELLORA_API SDKAnimationConfig {
  bool enablePageTransitions = true;
  bool enableButtonAnimations = true;
  bool enableProgressAnimations = true;
  bool enableLoadingAnimations = true;
  bool enableStatusAnimations = true;
  int64_t fastAnimationDuration = 150;
  int64_t mediumAnimationDuration = 300;
  int64_t longAnimationDuration = 500;
  int64_t extraLongAnimationDuration = 1000;
  std::string pageTransitionStyle = "slide";
  std::string modalTransitionStyle = "fade";
  std::string defaultAnimationCurve = "easeInOut";
  std::string buttonAnimationCurve = "spring";
  double springResponse = 0.3;
  double springDampingFraction = 0.7;
  double springBlendDuration = 0.3;

  platform::ui::Animation fastAnimation() const;
  platform::ui::Animation mediumAnimation() const;
  platform::ui::Animation longAnimation() const;
  platform::ui::Animation extraLongAnimation() const;
  // Absent when the matching switch is off.
  std::optional<platform::ui::Animation> buttonAnimation() const;
  std::optional<platform::ui::Animation> pageTransitionAnimation() const;
  // The spring of response and damping fraction (the blend duration is carried
  // only: the UI layer's springs have none).
  platform::ui::Animation springAnimation() const;
  // slide, fade, scale, none (identity); others slide; identity when switched off.
  platform::ui::Transition pageTransition() const;
  // slide, fade, scale; others (none included) fade.
  platform::ui::Transition modalTransition() const;

  // The button animation keyed on a fresh UUID at every evaluation, so every
  // update below is animated with it; switched off, those updates jump (even
  // inside a withAnimation).
  platform::ui::View withButtonAnimation(const platform::ui::View& view) const;
  // The page transition, then its animation keyed the same way.
  platform::ui::View withPageTransition(const platform::ui::View& view) const;

  // Strict: every required member present and of its type, in field order
  // (the first failure is thrown as DecodingError); unknown keys are ignored.
  static SDKAnimationConfig decode(const nlohmann::json& json, const std::string& path = "");
  nlohmann::json encode() const;
  bool operator==(const SDKAnimationConfig& other) const;

 private:
  platform::ui::Animation animation(int64_t milliseconds, const std::string& curve) const;
};

}  // namespace Quellora
