#include "platform/ui/Color.h"

#include <cstdio>

namespace Quellora::platform::ui {

std::string Color::describe() const {
  if (!name.empty()) return name;
  char text[64];
  std::snprintf(text, sizeof text, "rgba(%.3g, %.3g, %.3g, %.3g)", r, g, b, a);
  return text;
}

}  // namespace Quellora::platform::ui
