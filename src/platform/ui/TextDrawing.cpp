#include <cmath>

#include "platform/ui/Canvas.h"
#include "platform/ui/Nodes.h"

namespace Quellora::platform::ui {

void TextNode::draw(Canvas& canvas) const {
  if (request.text.empty() || frame.size.width <= 0 || frame.size.height <= 0) return;
  if (!canvas.setSource(foreground)) return;
  // The lines are broken at the width they were measured at, which may be wider
  // than the frame the text took: align them within the frame, not that width.
  const TextRequest& shown = shownRequest();
  Point origin = frame.origin;
  if (shown.width && std::isfinite(*shown.width) && *shown.width > frame.size.width) {
    const double extra = *shown.width - frame.size.width;
    if (shown.alignment == TextAlignment::center) origin.x -= extra / 2;
    if (shown.alignment == TextAlignment::trailing) origin.x -= extra;
  }
  showText(canvas.cr, shown, origin);
}

}  // namespace Quellora::platform::ui
