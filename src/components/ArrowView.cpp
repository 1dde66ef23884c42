#include "components/ArrowView.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/Image.h"
#include "platform/ui/Views.h"

namespace Quellora {
using namespace platform::ui;

std::string ArrowView::symbolName(const std::string& direction) {
  if (direction == "Up") return "chevron.compact.up";
  if (direction == "Down") return "chevron.compact.down";
  if (direction == "Right") return "chevron.compact.right";
  if (direction == "Left") return "chevron.compact.left";
  // An unknown direction yields an empty symbol name, yet it is still drawn.
  return "";
}

View ArrowView::body(Ctx& ctx) const {
  auto isBlinking = ctx.state<bool>("isBlinking", false);
  // An empty direction draws nothing.
  if (direction.empty()) return EmptyView();
  // Up and Down get a 150 x 300 frame; Left and Right get 300 x 150.
  const bool tall = direction == "Up" || direction == "Down";
  // After onAppear sets the flag, the repeating 0.75 s ease animates the opacity between 0.8 and
  // 0, which is the blink.
  return View(Image::symbol(symbolName(direction)).resizable())
      .aspectRatio(std::nullopt, false)
      .frame({.width = tall ? 150.0 : 300.0, .height = tall ? 300.0 : 150.0})
      .foregroundColor(color)
      .opacity(isBlinking.get() ? 0 : 0.8)
      .animation(Animation::easeInOut(0.75).repeatForever(true), isBlinking.get())
      .onAppear([isBlinking] { isBlinking.set(true); })
      .testId("ArrowView");
}

}  // namespace Quellora
