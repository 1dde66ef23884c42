/*
 * Draws a status word as a colored capsule, green or red depending on how the lowercased status
 * compares with "pass".
 */
#include "screens/flow/StatusBadge.h"

#include "components/RelativeSize.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"
#include "sdk/UnicodeText.h"

namespace Quellora {
using namespace platform::ui;

// Only the whole word matches: "Pass" passes, while "Passed" does not.
bool StatusBadge::passes(const std::string& status) { return UnicodeText::lowercased(status) == "pass"; }

View StatusBadge::body(Ctx&) const {
  const Color fill = passes(status) ? Color::system("systemGreen") : Color::system("systemRed");
  return Text::verbatim(status)
      .font(Font::system(getRelativeFontSize(14), FontWeight::bold))
      .foregroundColor(Color::white())
      .padding(horizontalEdges, viewRelativeWidth(16))
      .padding(verticalEdges, getRelativeHeight(6))
      .background(RoundedRectangle(15).fill(fill))
      .testId("StatusBadge");
}

}  // namespace Quellora
