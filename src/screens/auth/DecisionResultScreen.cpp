/*
 * Builds the result screens shown after an approval or authentication answer. decisionResultScreen
 * turns a response and a delivered flag into the image, the title key and the title colour. body
 * then lays these out in a column: the illustration, the title, the verbatim sentence and a Done
 * button, over the colour manager's gradient. In developer mode a back bar is added on top, and it
 * runs the same action as Done. The text helpers read localized strings from the kit bundle.
 */
#include "screens/auth/DecisionResultScreen.h"

#include <limits>

#include "components/CustomBackButtonView.h"
#include "components/GoNextButtonView.h"
#include "components/RelativeSize.h"
#include "platform/Services.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"
#include "sdk/UnicodeText.h"
#include "theme/ColorManager.h"
#include "theme/FontScheme.h"
#include "quellora/SDKColorScheme.h"

namespace Quellora {
using namespace platform::ui;

namespace {
// The title colour for delivered approvals; every other result uses red.
const Color kGreen = Color::rgb(0.204, 0.780, 0.349);
}  // namespace

std::string decisionKitText(const std::string& key) {
  return platform::Services::current().kitBundle()->localizedString(key);
}

// The match is on the lowercased whole string: "YES" and "Yes" count, but " yes" or "y" do not.
bool isApprovalAnswer(const std::string& response) { return UnicodeText::lowercased(response) == "yes"; }

std::string defaultDecisionSentence(const std::string& viewTextKey, const std::string& word) {
  // If the kit text for the key is "T" and the word is "no", the result is "T no.".
  return decisionKitText(viewTextKey) + " " + word + ".";
}

DecisionResultScreen decisionResultScreen(const std::string& keyPrefix, const std::string& response, bool delivered,
                                          const std::string& sentence, std::function<void()> action) {
  const bool approval = isApprovalAnswer(response);
  DecisionResultScreen screen;
  // A failed delivery always shows "declined", even when the answer was yes.
  screen.image = delivered && approval ? "approved" : "declined";
  // With prefix "approval", delivered true and response "Yes", the key is
  // "approval_response_approveTitle". With delivered false it is "approval_response_failed",
  // whatever the response.
  screen.titleKey = keyPrefix + (!delivered ? "_response_failed"
                                 : approval ? "_response_approveTitle"
                                            : "_response_declineTitle");
  screen.isGreen = delivered && approval;
  screen.sentence = sentence;
  screen.action = std::move(action);
  return screen;
}

View DecisionResultScreen::body(Ctx& ctx) const {
  // The flag is read from app storage, so toggling it redraws the screen with or without the back
  // bar.
  const bool isDeveloperMode = ctx.appStorage<bool>("isDeveloperMode", false).get();
  const auto scheme = ColorManager::shared().getCurrentScheme();
  // The wrapper never calls an empty std::function; the back bar and Done share it, so both do the
  // same thing.
  auto act = [action = action] {
    if (action) action();
  };

  std::vector<View> column;
  if (isDeveloperMode) column.push_back(View(CustomBackButtonView{std::nullopt, act}).testId("decisionBackBar"));
  column.push_back(View(Image::kitAsset(image).resizable())
                       .aspectRatio()
                       .frame({.width = viewRelativeWidth(353), .height = getRelativeHeight(254)})
                       .padding(edge(Edge::top), getRelativeHeight(-50))
                       .testId("decisionImage"));
  View title = Text(LocalizedKey{titleKey, BundleKind::kit})
                   .font(Font::textStyle(TextStyle::title2))
                   .fontWeight(FontWeight::bold)
                   .foregroundColor(isGreen ? kGreen : Color::red())
                   .multilineTextAlignment(TextAlignment::center)
                   .minimumScaleFactor(0.01)
                   .frame({.width = viewRelativeWidth(353)})
                   .testId("decisionTitle");
  // Only red titles get an extra 30-point horizontal inset.
  if (!isGreen) title = title.padding(horizontalEdges, 30);
  column.push_back(title.padding(edge(Edge::top), getRelativeHeight(1)));
  column.push_back(Text::verbatim(sentence)
                       .font(FontScheme::kLatoRegular(20))
                       .foregroundColor(scheme.onBackgroundColor().opacity(0.7))
                       .multilineTextAlignment(TextAlignment::center)
                       .minimumScaleFactor(0.01)
                       .frame({.width = viewRelativeWidth(320)})
                       .testId("decisionSentence")
                       .padding(edge(Edge::top), getRelativeHeight(18))
                       .padding(edge(Edge::bottom), getRelativeHeight(10)));
  // Whether Done can be tapped comes from doneDisabled; its label is the fixed "Done".
  column.push_back(View(GoNextButtonView{"Done", doneDisabled, 0, false, act})
                       .frame({.width = viewRelativeWidth(353)})
                       .testId("doneButton")
                       .padding(edge(Edge::top), getRelativeHeight(125)));
  // The infinite maximum frame lets the column fill the screen before the gradient is drawn behind
  // it.
  return VStack({}, std::move(column))
      .frame(FlexibleFrame{.maxWidth = std::numeric_limits<double>::infinity(),
                           .maxHeight = std::numeric_limits<double>::infinity()})
      .background(View(ColorManager::shared().getGradient()).ignoresSafeArea())
      .ignoresSafeArea();
}

}  // namespace Quellora
