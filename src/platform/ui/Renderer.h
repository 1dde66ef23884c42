#pragma once

#include "platform/ui/Canvas.h"
#include "platform/ui/Node.h"

namespace Quellora::platform::ui {

// Draws a node and its subtree: under its transform and clips, the node's own
// drawing, then its children in drawing order (a background before its primary,
// an overlay after). Opacity below 1, masks and vibrant content go through a
// group; shadows render the subtree to an image surface, blur its alpha and paint
// their colour through it before the content.
void renderNode(Canvas& canvas, const Node& node);

}  // namespace Quellora::platform::ui
