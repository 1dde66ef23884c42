#include "platform/ui/Canvas.h"
#include "platform/ui/Nodes.h"

namespace Quellora::platform::ui {

void TextNode::draw(Canvas& canvas) const {
  if (request.text.empty() || frame.size.width <= 0 || frame.size.height <= 0) return;
  if (!canvas.setSource(foreground)) return;
  // Lines are aligned inside the width they were laid out in, which may be wider
  // than the node (the widest line): shift so that they sit inside the node.
  const TextRequest& shown = shownRequest();
  Point origin = frame.origin;
  if (shown.width && *shown.width > frame.size.width && shown.alignment != TextAlignment::leading) {
    const double spare = *shown.width - frame.size.width;
    origin.x -= shown.alignment == TextAlignment::center ? spare / 2 : spare;
  }
  showText(canvas.cr, shown, origin);
}

}  // namespace Quellora::platform::ui
