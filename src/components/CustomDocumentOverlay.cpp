/*
 * Places the four corner images of the document frame, each sized by the relative-size helpers and
 * offset by top and leading paddings taken from the overlay margins.
 */
#include "components/CustomDocumentOverlay.h"

#include "components/RelativeSize.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/Image.h"
#include "platform/ui/Views.h"

namespace Quellora {
using namespace platform::ui;

namespace {
View corner(const char* asset, double width, double height, double top, double leading) {
  // The corner pictures are the kit's own: looked up in the kit bundle, not the host's.
  return View(Image::kitAsset(asset).resizable())
      .frame({.width = viewRelativeWidth(width), .height = getRelativeHeight(height)})
      .aspectRatio(std::nullopt, false)
      .clipped()
      .padding(edge(Edge::top), getRelativeHeight(top))
      .padding(edge(Edge::leading), viewRelativeWidth(leading));
}
}  // namespace

View CustomDocumentOverlay::body(Ctx& ctx) const {
  // The margins come from view state keyed "overlay", seeded from the property; this body reads
  // the state, not the property.
  const Overlay margins = ctx.state<Overlay>("overlay", overlay).get();
  // The bottom corners put the bottom margin into the top-padding slot, and the right corners put
  // rightSide into the leading-padding slot.
  return Group({corner("img_vector1", 40, 38, margins.top, margins.leftSide),
                corner("img_vector1_gray_902", 38, 40, margins.top, margins.rightSide),
                corner("img_vector1_gray_903", 38, 40, margins.bottom, margins.leftSide),
                corner("img_vector1_gray_904", 40, 38, margins.bottom, margins.rightSide)});
}

}  // namespace Quellora
