#pragma once

#include <string>
#include <vector>

#include "platform/ui/ScreenHost.h"
#include "platform/ui/TextMeasurer.h"

namespace Quellora::test {

// The texts of a screen that draw a missing-glyph box somewhere, in the face and
// size each is drawn in.
inline std::vector<std::string> textsWithMissingGlyphs(const platform::ui::ScreenHost& host) {
  std::vector<std::string> found;
  const platform::ui::Found texts = host.find(platform::ui::byKind("Text"));
  for (const platform::ui::NodeRef& text : texts.all()) {
    const auto font = text.font();
    if (!font) continue;
    if (platform::ui::unknownGlyphCount(text.text(), platform::ui::Font::custom(font->face, font->usedSize)) > 0) {
      found.push_back(text.text());
    }
  }
  return found;
}

}  // namespace Quellora::test
