/*
 * Resolves colours to components: plain colours give their own values, and named colours are
 * looked up in a fixed light palette or in the kit and host bundles' asset colours. A lookup can
 * fail, which is returned as no value so callers can draw nothing. The colour's own alpha scales
 * whatever a name resolves to.
 */
#include "quellora/platform/ui/Color.h"

#include <cstdio>
#include <map>

#include "platform/Services.h"
#include "platform/foundation/Bundle.h"

namespace Quellora::platform::ui {

namespace {
// The light system palette.
const std::map<std::string, ColorComponents>& systemPalette() {
  // A function-local static is built once, on first use, and C++ makes that initialisation
  // thread-safe.
  static const std::map<std::string, ColorComponents> palette{
      {"systemBackground", {1, 1, 1, 1}},
      {"secondarySystemBackground", {0.949, 0.949, 0.969, 1}},
      {"tertiarySystemBackground", {1, 1, 1, 1}},
      {"systemGroupedBackground", {0.949, 0.949, 0.969, 1}},
      {"label", {0, 0, 0, 1}},
      {"secondaryLabel", {0.235, 0.235, 0.263, 0.6}},
      {"tertiaryLabel", {0.235, 0.235, 0.263, 0.3}},
      {"placeholderText", {0.235, 0.235, 0.263, 0.3}},
      {"separator", {0.235, 0.235, 0.263, 0.29}},
      {"systemFill", {0.471, 0.471, 0.502, 0.2}},
      {"systemBlue", {0, 0.478, 1, 1}},
      {"systemRed", {1, 0.231, 0.188, 1}},
      {"systemGreen", {0.204, 0.78, 0.349, 1}},
      {"systemOrange", {1, 0.584, 0, 1}},
      {"systemYellow", {1, 0.8, 0, 1}},
      {"systemPink", {1, 0.176, 0.333, 1}},
      {"systemPurple", {0.686, 0.322, 0.871, 1}},
      {"systemTeal", {0.188, 0.69, 0.78, 1}},
      {"systemIndigo", {0.345, 0.337, 0.839, 1}},
      {"systemGray", {0.557, 0.557, 0.576, 1}},
      {"systemGray2", {0.682, 0.682, 0.698, 1}},
      {"systemGray3", {0.78, 0.78, 0.8, 1}},
      {"systemGray4", {0.82, 0.82, 0.839, 1}},
      {"systemGray5", {0.898, 0.898, 0.918, 1}},
      {"systemGray6", {0.949, 0.949, 0.969, 1}},
  };
  return palette;
}

std::optional<ColorComponents> fromSystem(const std::string& name) {
  auto it = systemPalette().find(name);
  if (it == systemPalette().end()) return std::nullopt;
  return it->second;
}

std::optional<ColorComponents> fromBundle(const std::shared_ptr<const Bundle>& bundle, const std::string& name) {
  if (!bundle) return std::nullopt;
  auto rgba = bundle->assets().color(name);
  if (!rgba) return std::nullopt;
  // The asset colour is read as four components in red, green, blue, alpha order.
  return ColorComponents{(*rgba)[0], (*rgba)[1], (*rgba)[2], (*rgba)[3]};
}

std::optional<ColorComponents> lookUp(const std::string& name, ColorSource source) {
  auto& services = Services::current();
  // An explicit source is searched alone, with no fallback to the others.
  switch (source) {
    case ColorSource::system: return fromSystem(name);
    case ColorSource::kit: return fromBundle(services.kitBundle(), name);
    case ColorSource::host: return fromBundle(services.mainBundle(), name);
    case ColorSource::any: break;
  }
  // Any source tries the system palette first, then the host's bundle, then the kit's, so a host
  // asset with a name the kit also uses wins.
  if (auto found = fromSystem(name)) return found;
  if (auto found = fromBundle(services.mainBundle(), name)) return found;
  return fromBundle(services.kitBundle(), name);
}
}  // namespace

std::optional<ColorComponents> Color::components() const {
  if (name.empty()) return ColorComponents{r, g, b, a};
  auto found = lookUp(name, source);
  // The named colour's alpha is multiplied by this colour's alpha, so opacity() works on names: a
  // = 0.5 over a palette alpha of 0.6 gives 0.3.
  if (found) found->a *= a;
  return found;
}

std::string Color::describe() const {
  if (!name.empty()) return name;
  char text[64];
  // For example, a plain red component colour describes as rgba(1, 0.231, 0.188, 1).
  std::snprintf(text, sizeof text, "rgba(%.3g, %.3g, %.3g, %.3g)", r, g, b, a);
  return text;
}

}  // namespace Quellora::platform::ui
