#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>

#include "quellora/platform/ui/Color.h"
#include "quellora/platform/ui/Font.h"

namespace Quellora::platform::ui {

// A typed key of the environment with its default value.
template <class T>
struct EnvKey {
  T defaultValue;
};

enum class TextAlignment { leading, center, trailing };
enum class ColorScheme { light, dark };

// Values passed down the view tree: a copy-on-write map of typed keys, plus
// objects by type (environmentObject).
class EnvironmentValues {
 public:
  template <class T>
  const T& get(const EnvKey<T>& key) const {
    auto it = values_ ? values_->find(&key) : Map::const_iterator{};
    if (!values_ || it == values_->end()) return key.defaultValue;
    return *static_cast<const T*>(it->second.get());
  }

  template <class T>
  void set(const EnvKey<T>& key, T value) {
    put(&key, std::make_shared<const T>(std::move(value)));
  }

  std::shared_ptr<void> object(std::type_index type) const;
  void setObject(std::type_index type, std::shared_ptr<void> object);

 private:
  using Map = std::map<const void*, std::shared_ptr<const void>>;
  void put(const void* key, std::shared_ptr<const void> value);

  std::shared_ptr<const Map> values_;
  std::shared_ptr<const std::map<std::type_index, std::shared_ptr<void>>> objects_;
};

// How buttons below draw their labels: tinted (default) or as they are (plain).
enum class ButtonStyle { automatic, plain };

namespace env {
inline const EnvKey<std::optional<Font>> font{};
inline const EnvKey<std::optional<FontWeight>> fontWeight{};
inline const EnvKey<std::optional<Color>> foregroundColor{};
inline const EnvKey<std::optional<Color>> tint{};
inline const EnvKey<std::optional<int>> lineLimit{};
inline const EnvKey<TextAlignment> multilineTextAlignment{TextAlignment::leading};
inline const EnvKey<double> minimumScaleFactor{1.0};
inline const EnvKey<double> lineSpacing{0.0};
inline const EnvKey<bool> isEnabled{true};
// A language code ("de"); empty for the process locale.
inline const EnvKey<std::string> locale{};
inline const EnvKey<ColorScheme> colorScheme{ColorScheme::light};
inline const EnvKey<bool> accessibilityShowButtonShapes{false};
inline const EnvKey<ButtonStyle> buttonStyle{ButtonStyle::automatic};
}  // namespace env

}  // namespace Quellora::platform::ui
