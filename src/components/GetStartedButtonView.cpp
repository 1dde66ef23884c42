/*
 * Builds a text button with no fill of its own, sized by the relative-size helpers, whose tap
 * flips the bound flag.
 */
#include "components/GetStartedButtonView.h"

#include "components/RelativeSize.h"
#include "quellora/platform/ui/Font.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"

namespace Quellora {
using namespace platform::ui;

View GetStartedButtonView::body(Ctx&) const {
  View label = Text::verbatim(buttonLabel).font(Font::textStyle(TextStyle::title2)).foregroundColor(Color::white());
  // Each tap writes the negation of the binding's current value, so two taps leave it where it
  // began.
  return Button(label, [flag = action] { flag.set(!flag.get()); })
      .frame({.width = viewRelativeWidth(353), .height = getRelativeHeight(59)})
      .padding(edge(Edge::top), getRelativeHeight(50))
      .padding(horizontalEdges, viewRelativeWidth(0))
      .testId("GetStartedButtonView");
}

}  // namespace Quellora
