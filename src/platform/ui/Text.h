#pragma once

#include <memory>
#include <string>
#include <vector>

#include "quellora/platform/foundation/FormatArgument.h"
#include "platform/ui/View.h"

namespace Quellora::platform::ui {

enum class BundleKind { kit, host };

// A key of a strings table, resolved when the view is built in the locale of
// its environment; the arguments go through the typed formatter.
struct LocalizedKey {
  std::string key;
  BundleKind bundle = BundleKind::kit;
  std::string table = "Localizable";
  std::vector<FormatArgument> arguments{};
};

struct TextContent {
  std::string verbatim;
  std::optional<LocalizedKey> localized;
  std::optional<Font> font;
  std::optional<FontWeight> weight;
  std::optional<Color> foreground;
};

// A run of text. Its own font, weight and colour win over the environment's
// (the last call wins); the View modifiers of the same names set the environment.
class Text : public View {
 public:
  explicit Text(LocalizedKey key);
  static Text verbatim(std::string text);

  Text font(Font font) const;
  Text fontWeight(FontWeight weight) const;
  Text foregroundColor(Color color) const;

 private:
  explicit Text(std::shared_ptr<const TextContent> content);

  std::shared_ptr<const TextContent> content_;
};

}  // namespace Quellora::platform::ui
