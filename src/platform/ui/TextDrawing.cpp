#include "platform/ui/Canvas.h"
#include "platform/ui/Nodes.h"

namespace Quellora::platform::ui {

void TextNode::draw(Canvas& canvas) const {
  if (request.text.empty() || frame.size.width <= 0 || frame.size.height <= 0) return;
  if (!canvas.setSource(foreground)) return;
  showText(canvas.cr, shownRequest(), frame.origin);
}

}  // namespace Quellora::platform::ui
