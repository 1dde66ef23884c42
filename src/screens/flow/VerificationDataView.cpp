/*
 * Shows the results of the last verification on a full-screen gradient page. The body copies the
 * shared response's outcome into a Seed held in view state, filling gaps with host-bundle text or
 * "Unknown", and draws from that copy. Each card is built by free functions that stack rows in a
 * fixed-height ZStack, positioning every value, label and divider by top and leading padding. The
 * accessibility button-shapes setting switches both status badges to a plain text form.
 */
#include "screens/flow/VerificationDataView.h"

#include <optional>
#include <string>
#include <vector>

#include "components/GoNextButtonView.h"
#include "components/RelativeSize.h"
#include "platform/Services.h"
#include "platform/device/DeviceInfo.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/Environment.h"
#include "platform/ui/RoundedCorners.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"
#include "quellora/VerificationResponse.h"
#include "screens/flow/ScoreRow.h"
#include "screens/flow/StatusBadge.h"
#include "theme/ColorConstants.h"
#include "theme/FontScheme.h"

namespace Quellora {
using namespace platform::ui;

namespace {

// What the screen shows of the last verification, taken once.
struct Seed {
  std::string accountNumber;
  // Kept as the raw double; riskCard truncates it with wholeScore for display, unlike the three
  // whole-number document scores below.
  double personScore = 0;
  std::string personResult;
  std::string personRating;
  std::string documentStatus;
  int64_t documentScore = 0;
  int64_t faceMatchScore = 0;
  int64_t antiSpoofingFaceScore = 0;
};

// Fallback used by seed() for a missing person result or document status.
constexpr const char* kUnknown = "Unknown";

// Reads the main bundle's localized strings, whereas documentCard's title reads the kit bundle.
std::string hostText(const std::string& key) { return platform::Services::current().mainBundle()->localizedString(key); }

// Each call reads the current outcome. A missing account number becomes the localized text under
// its key, and a missing rating becomes an empty string. The scores are copied as they are.
Seed seed() {
  const VerificationResponse::Outcome outcome = VerificationResponse::shared()->outcome();
  return {outcome.accountNumber.value_or(hostText("verify_details_dummyAccountNumber")),
          outcome.personScore,
          outcome.personResult.value_or(kUnknown),
          outcome.personRating.value_or(""),
          outcome.documentStatus.value_or(kUnknown),
          outcome.documentScore,
          outcome.faceMatchCore,
          outcome.antiSpoofingFaceScore};
}

// Card backdrop shared by both cards: radius 20 on all four corners, filled with a gradient from
// the top-left to the bottom-right.
View cardBackground() {
  return View(RoundedCorners{20, 20, 20, 20}.fill(LinearGradient{
      {{ColorConstants::Bluegray901(), 0}, {ColorConstants::Bluegray902(), 1}}, {0, 0}, {1, 1}}));
}

// The badge is green when the value passes and red otherwise. With button shapes on, the value is
// padded with two spaces on each side over a plain rectangle, and documentForm is ignored.
// Otherwise a fixed 68 by 30 rounded label sits inside a Button whose action does nothing.
View statusBadge(const std::string& value, bool documentForm, bool showButtonShapes) {
  const Color status = StatusBadge::passes(value) ? ColorConstants::LightGreen900() : Color::system("systemRed");
  if (showButtonShapes) {
    return Text::verbatim("  " + value + "  ")
        .fontWeight(FontWeight::bold)
        .font(FontScheme::kLatoBold(getRelativeHeight(14)))
        .foregroundColor(ColorConstants::WhiteA700())
        .minimumScaleFactor(1.0)
        .background(Rectangle().fill(status));
  }
  // documentForm centers both the text and its frame; the risk card passes false, so its badge
  // keeps to the top-leading corner.
  const Alignment alignment = documentForm ? Alignment::center() : Alignment::topLeading();
  View label = Text::verbatim(value)
                   .font(FontScheme::kLatoBold(getRelativeHeight(14)))
                   .lineLimit(1)
                   .fontWeight(FontWeight::bold)
                   .padding(horizontalEdges, viewRelativeWidth(21))
                   .padding(verticalEdges, getRelativeHeight(6))
                   .foregroundColor(ColorConstants::WhiteA700())
                   .multilineTextAlignment(documentForm ? TextAlignment::center : TextAlignment::leading)
                   .frame({.width = viewRelativeWidth(68), .height = getRelativeHeight(30)})
                   .background(RoundedRectangle(15).fill(status));
  // The outer frame repeats the 68 by 30 size and is backed by LightGreen900 whatever the status,
  // beneath the label's own status-colored fill.
  return Button(HStack({.spacing = 0}, {label}), [] {})
      .frame({.width = viewRelativeWidth(68), .height = getRelativeHeight(30), .alignment = alignment})
      .background(RoundedRectangle(15).fill(ColorConstants::LightGreen900()));
}

// The title sits on the left and the Spacer pushes the badge to the right, in a row 311 wide and
// 30 high with 30 of top padding.
View titleRow(View title, View badge) {
  return HStack({title, Spacer(), badge})
      .frame({.width = viewRelativeWidth(311), .height = getRelativeHeight(30), .alignment = Alignment::leading()})
      .padding(edge(Edge::top), getRelativeHeight(30))
      .padding(horizontalEdges, viewRelativeWidth(20));
}

// Holds the title in a fixed 152 by 24 frame, so a longer title relies on the page's shrink-to-fit
// scaling.
View titleText(View text) {
  return text.font(FontScheme::kLatoMedium(getRelativeHeight(20)))
      .fontWeight(FontWeight::medium)
      .foregroundColor(ColorConstants::WhiteA700())
      .multilineTextAlignment(TextAlignment::leading)
      .frame({.width = viewRelativeWidth(152), .height = getRelativeHeight(24), .alignment = Alignment::leading()})
      .padding(verticalEdges, getRelativeHeight(1));
}

// The width comes from the caller: 150 under the document title and 200 under the risk title.
View subheading(Text text, double width) {
  return text.font(FontScheme::kLatoRegular(getRelativeHeight(14)))
      .fontWeight(FontWeight::regular)
      .foregroundColor(ColorConstants::WhiteA7007f())
      .multilineTextAlignment(TextAlignment::leading)
      .frame({.width = width, .height = getRelativeHeight(17), .alignment = Alignment::leading()})
      .padding(horizontalEdges, viewRelativeWidth(20));
}

// Positions a child inside a panel's top-leading ZStack by padding its top and leading edges. For
// example, placed(v, 40, left) puts v 40 down and left across.
View placed(View child, double top, double leading) {
  return child.padding(edge(Edge::top), top).padding(edge(Edge::leading), leading);
}

// A right-aligned value in a fixed-width column; id is the test identifier of the score it shows.
View value(const std::string& text, Color color, double width, const std::string& id) {
  return Text::verbatim(text)
      .font(FontScheme::kLatoRegular(getRelativeHeight(14)))
      .fontWeight(FontWeight::bold)
      .foregroundColor(color)
      .multilineTextAlignment(TextAlignment::trailing)
      .frame({.width = width})
      .testId(id);
}

// A row caption whose key is resolved against the host bundle rather than the kit bundle.
View label(const std::string& key) {
  return Text(LocalizedKey{key, BundleKind::host})
      .font(FontScheme::kLatoRegular(getRelativeHeight(14)))
      .fontWeight(FontWeight::regular)
      .foregroundColor(ColorConstants::WhiteA7007f())
      .multilineTextAlignment(TextAlignment::leading);
}

View divider() {
  return Divider()
      .frame({.width = viewRelativeWidth(311), .height = getRelativeHeight(1), .alignment = Alignment::leading()})
      .background(View(ColorConstants::WhiteA70019()));
}

// Overlays the rows in a top-leading ZStack of the given height, so every placed offset is
// measured from its top-left corner. The 21 of bottom padding keeps the rows off the card's lower
// edge.
View panel(std::vector<View> children, double height) {
  return ZStack(Alignment::topLeading(), std::move(children))
      .frame({.width = viewRelativeWidth(311), .height = height, .alignment = Alignment::leading()})
      .padding(edge(Edge::top), getRelativeHeight(1))
      .padding(edge(Edge::bottom), getRelativeHeight(21))
      .padding(horizontalEdges, viewRelativeWidth(20));
}

// Three rows 40 apart, at 0, 40 and 80 down: face match, anti-spoofing and document score. All
// three values sit at the same leading offset, with dividers at a scaled 23.73 and at an unscaled
// 60 and 100.
View documentCard(const Seed& s, bool showButtonShapes, const std::function<void()>& onGoNext) {
  const double left = viewRelativeWidth(276.65);
  const Color green = ColorConstants::LightGreen900();
  // The title is a button labelled with the kit bundle's "next_button" text; tapping it calls
  // onGoNext only when one is set.
  View title = Button(titleText(Text::verbatim(platform::Services::current().kitBundle()->localizedString("next_button"))),
                      [onGoNext] {
                        if (onGoNext) onGoNext();
                      })
                   .testId("documentTitleButton");
  View scores = panel({placed(value(std::to_string(s.faceMatchScore), green, viewRelativeWidth(60), "faceMatchValue"), 0, left),
                       placed(label("verify_details_faceMatchLabel"), 0, 0),
                       placed(divider(), getRelativeHeight(23.73), 0), placed(divider(), 60, 0),
                       placed(divider(), 100, 0),
                       placed(value(std::to_string(s.antiSpoofingFaceScore), green, viewRelativeWidth(60), "antiSpoofingValue"),
                              40, left),
                       placed(label("verify_details_spoofMatchLabel"), 40, 0),
                       placed(value(std::to_string(s.documentScore), green, viewRelativeWidth(60), "documentScoreValue"), 80,
                              left),
                       placed(label("verify_details_documentScoreLabel"), 80, 0)},
                      getRelativeHeight(133));
  // The badge uses the centered document form. minimumScaleFactor(1.0) keeps the subheading at
  // full size despite the page's 0.01.
  return VStack({.alignment = Alignment::leading(), .spacing = 0},
                {titleRow(title, View(statusBadge(s.documentStatus, true, showButtonShapes)).testId("documentBadge")),
                 subheading(Text(LocalizedKey{"verify_details_documentScoreSubHeading", BundleKind::host})
                                .font(FontScheme::kLatoRegular(getRelativeHeight(14))),
                            viewRelativeWidth(150))
                     .minimumScaleFactor(1.0),
                 scores})
      .frame({.width = viewRelativeWidth(351), .alignment = Alignment::leading()})
      .background(cardBackground())
      .padding(edge(Edge::bottom), 10);
}

// Two rows, person score at 0 and rating at 40, so the panel is 20 shorter than the document
// card's 133. Values start 20 further left to make room for the 70-wide score column.
View riskCard(const Seed& s, bool showButtonShapes) {
  const double left = viewRelativeWidth(256.65);
  View title = titleText(Text(LocalizedKey{"verify_details_riskResultLabel", BundleKind::host}));
  // The double is truncated for display; for example, 87.9 shows as 87 and NaN as 0.
  View scores = panel({placed(value(std::to_string(wholeScore(s.personScore)), ColorConstants::LightGreen900(),
                                    viewRelativeWidth(70), "personScoreValue"),
                              0, left),
                       placed(label("verify_details_personSearchScoreLabel"), 0, 0),
                       placed(divider(), getRelativeHeight(23.73), 0), placed(divider(), 60, 0),
                       placed(value(s.personRating, ColorConstants::Yellow900(), viewRelativeWidth(60), "personRatingValue"),
                              40, left),
                       placed(label("verify_details_personSearchRatingLabel"), 40, 0)},
                      getRelativeHeight(113));
  // Unlike the document card, this frame aligns trailing and adds no bottom padding. Its
  // subheading is fixed English text rather than a localized key.
  return VStack({.alignment = Alignment::leading(), .spacing = 0},
                {titleRow(title, View(statusBadge(s.personResult, false, showButtonShapes)).testId("riskBadge")),
                 subheading(Text::verbatim("Background Check"), viewRelativeWidth(200)), scores})
      .frame({.width = viewRelativeWidth(351), .alignment = Alignment::trailing()})
      .background(cardBackground());
}

}  // namespace

// seed() runs on every evaluation, since the argument is built before ctx.state is called; the
// Seed read back is the stored one.
View VerificationDataView::body(Ctx& ctx) const {
  const Seed s = ctx.state<Seed>("seed", seed()).get();
  // The full name comes from app storage under "accountFullName"; when it is absent, the host's
  // localized default name is shown.
  const std::optional<std::string> fullName =
      ctx.appStorage<std::optional<std::string>>("accountFullName", std::nullopt).get();
  const bool showButtonShapes = ctx[env::accessibilityShowButtonShapes];
  // The page is framed to the device's screen size, not to the proxy of the GeometryReader below.
  const auto screen = platform::Services::current().device()->screenSize;

  // The negative top padding of 50 pulls the name up toward the page's top edge.
  View nameLine = Text::verbatim(fullName.value_or(hostText("verify_details_fullName")))
                      .font(FontScheme::kLatoRegular(getRelativeHeight(36)))
                      .fontWeight(FontWeight::semibold)
                      .foregroundColor(ColorConstants::WhiteA700())
                      .multilineTextAlignment(TextAlignment::center)
                      .padding(edge(Edge::top), -50)
                      .testId("nameLine");
  // Reads as the localized member label, then " # - ", then the account number from the Seed.
  View memberLine = Text::verbatim(hostText("verify_details_memberLabel") + " # - " + s.accountNumber)
                        .font(FontScheme::kLatoSemiBold(getRelativeHeight(12)))
                        .fontWeight(FontWeight::semibold)
                        .foregroundColor(ColorConstants::Yellow900())
                        .multilineTextAlignment(TextAlignment::center)
                        .padding(edge(Edge::top), 10)
                        .testId("memberLine");
  View identity = VStack({.spacing = 0}, {nameLine, memberLine}).padding(horizontalEdges, viewRelativeWidth(20));
  // onGoNext is copied into the action, and an empty function makes the tap do nothing.
  View backHome = View(GoNextButtonView{.buttonLabel = hostText("button_backHome"), .action = [onGoNext = onGoNext] {
                    if (onGoNext) onGoNext();
                  }}).testId("backHomeButton");
  // A fixed 353 by 529 block below the identity lines, holding both cards and the back-home
  // button.
  View content = VStack({.alignment = Alignment::leading(), .spacing = 0},
                        {documentCard(s, showButtonShapes, onGoNext), riskCard(s, showButtonShapes), backHome})
                     .frame({.width = viewRelativeWidth(353), .height = getRelativeHeight(529)})
                     .padding(edge(Edge::top), getRelativeHeight(29))
                     .padding(horizontalEdges, viewRelativeWidth(20));
  View background = View(LinearGradient{{{Color::hostAsset("ScreenBackgroundColorTop"), 0},
                                         {Color::hostAsset("ScreenBackgroundColorBottom"), 1}},
                                        {0, 0},
                                        {1, 1}})
                        .ignoresSafeArea();
  View page = VStack({.spacing = 0}, {identity, content})
                  .frame({.width = screen.width, .height = screen.height})
                  .background(background)
                  .minimumScaleFactor(0.01);  // texts shrink to fit unless they say otherwise
  // The GeometryReader's proxy is unused; the closure returns the same prebuilt page every time.
  return NavigationStack(GeometryReader([page](const GeometryProxy&) { return page; }))
      .ignoresSafeArea()
      .testId("VerificationDataView");
}

}  // namespace Quellora
