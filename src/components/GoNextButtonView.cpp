/*
 * Builds the wide action button, choosing the text and fill colours from the current scheme
 * according to the disabled and secondary flags.
 */
#include "components/GoNextButtonView.h"

#include "components/RelativeSize.h"
#include "quellora/platform/ui/Font.h"
#include "platform/ui/RoundedCorners.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"
#include "theme/ColorManager.h"
#include "quellora/SDKColorScheme.h"

namespace Quellora {
using namespace platform::ui;

View GoNextButtonView::body(Ctx&) const {
  const auto scheme = ColorManager::shared().getCurrentScheme();
  const Color textColor = isSecondary ? scheme.secondaryButtonTextColor() : scheme.primaryButtonTextColor();
  // Disabled takes precedence for the fill: a disabled secondary button is gray but keeps the
  // secondary text colour.
  const Color fillColor =
      isDisabled ? Color::gray() : isSecondary ? scheme.secondaryButtonColor() : scheme.primaryButtonColor();
  View label = Text::verbatim(buttonLabel)
                   .font(Font::textStyle(TextStyle::title2))
                   .fontWeight(FontWeight::bold)
                   .foregroundColor(textColor);
  // The top padding is scaled by height, so the default of 50 becomes getRelativeHeight(50);
  // disabled also blocks the action.
  return Button(label, action)
      .frame({.width = viewRelativeWidth(353), .height = getRelativeHeight(59)})
      .background(RoundedCorners{12.58, 12.58, 12.58, 12.58}.fill(fillColor))
      .cornerRadius(12.58)
      .padding(edge(Edge::top), getRelativeHeight(topPadding))
      .padding(horizontalEdges, viewRelativeWidth(0))
      .disabled(isDisabled)
      .testId("GoNextButtonView");
}

}  // namespace Quellora
