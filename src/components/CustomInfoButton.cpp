/*
 * Builds the hint pill: an icon and a bold label in a padded row, inside a button with an empty
 * action, over a 95 % white rounded background with a soft shadow. The constructor prints the line
 * that creationLine builds. The body reads only buttonLabel and topPadding, and every size goes
 * through the relative-size helpers.
 */
#include "components/CustomInfoButton.h"

#include "components/RelativeSize.h"
#include "platform/foundation/Console.h"
#include "quellora/platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"
#include "sdk/UnicodeText.h"
#include "theme/ColorManager.h"
#include "quellora/SDKColorScheme.h"

namespace Quellora {
using namespace platform::ui;

CustomInfoButton::CustomInfoButton(std::string label, bool secondary, bool landScape, double padding)
    : buttonLabel(std::move(label)), isSecondary(secondary), isLandScape(landScape), topPadding(padding) {
  // The print runs at every construction, so a parent that constructs the button on each rebuild
  // prints again each time.
  platform::print(creationLine(buttonLabel, isSecondary));
}

std::string CustomInfoButton::creationLine(const std::string& buttonLabel, bool isSecondary) {
  // Length counts characters through UnicodeText rather than bytes, so "Café" is 5 bytes in UTF-8
  // but is reported as length 4.
  return "🔘 CustomInfoButton initialized with label: '" + buttonLabel + "' (length: " +
         std::to_string(UnicodeText::characterCount(buttonLabel)) + ", isSecondary: " + (isSecondary ? "true" : "false") + ")";
}

View CustomInfoButton::body(Ctx&) const {
  const auto scheme = ColorManager::shared().getCurrentScheme();
  // Both sides of the icon come from the width scale, so it stays square on any screen.
  const double iconSide = viewRelativeWidth(24);
  View icon = View(Image::kitAsset("informational_icon").renderingMode(ImageRenderingMode::template_).resizable())
                  .aspectRatio(std::nullopt, false)
                  .foregroundColor(scheme.secondaryColor())
                  .frame({.width = iconSide, .height = iconSide});
  // fixedSize(false, true) lets the text take its full height for the second line instead of being
  // squeezed to one line.
  View text = Text::verbatim(buttonLabel)
                  .font(Font::system(getRelativeFontSize(16), FontWeight::bold))
                  .foregroundColor(Color::black())
                  .lineLimit(2)
                  .minimumScaleFactor(0.6)
                  .fixedSize(false, true);
  View label = HStack({.spacing = viewRelativeWidth(12)}, {icon, text})
                   .padding(horizontalEdges, viewRelativeWidth(20))
                   .padding(verticalEdges, getRelativeHeight(14));
  // The minimum frame keeps the pill at least 320 by 56 scaled points; the top padding is added
  // outside the background and shadow, so it moves the pill down without enlarging it.
  return Button(label, [] {})
      .frame(FlexibleFrame{.minWidth = viewRelativeWidth(320), .minHeight = getRelativeHeight(56)})
      .background(RoundedRectangle(viewRelativeWidth(28)).fill(Color::white().opacity(0.95)))
      .shadow(Color::black().opacity(0.15), 8, 0, 4)
      .testId("CustomInfoButton")
      .padding(edge(Edge::top), getRelativeHeight(topPadding))
      .padding(horizontalEdges, viewRelativeWidth(16));
}

}  // namespace Quellora
