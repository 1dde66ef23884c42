/*
 * Builds the glow by wrapping the content in one radius-1 shadow per remaining step.
 */
#include "screens/face/GlowBorder.h"

namespace Quellora {
using namespace platform::ui;

View GlowBorder::applyShadow(View content, int remaining) const {
  if (remaining <= 0) return content;
  // Each call wraps the previous result, so the first shadow is the innermost.
  return applyShadow(content.shadow(color, 1, 0, 0), remaining - 1);
}

View glowBorder(View content, Color color, int lineWidth) {
  return GlowBorder{color, lineWidth}.body(std::move(content));
}

}  // namespace Quellora
