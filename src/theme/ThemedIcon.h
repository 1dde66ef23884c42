#pragma once

#include <string>

#include "quellora/platform/ui/Color.h"
#include "platform/ui/View.h"

namespace Quellora {

// A host image drawn as a template in one colour, at its own size.
struct ThemedIcon {
  std::string imageName;
  platform::ui::Color color;

  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

}  // namespace Quellora
