/*
 * Builds the completion screen from the optional result; it counts as a success only when a result
 * is present and isSuccessful is set. A success shows a green check and the success title. It adds
 * a name line when both first and last name exist, a member line when an account number exists,
 * and a card of document and background-check rows. Anything else shows a red cross, the failure
 * title, and the result's error message or the kit's generic failure text. Both cases end in one
 * done button, all inside a scroll view over the theme gradient.
 */
#include "screens/flow/VerificationScreenView.h"

#include <limits>
#include <string>
#include <vector>

#include "components/RelativeSize.h"
#include "platform/Services.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"
#include "screens/flow/ScoreRow.h"
#include "screens/flow/StatusBadge.h"
#include "theme/ColorManager.h"
#include "quellora/SDKColorScheme.h"

namespace Quellora {
using namespace platform::ui;

namespace {

// Used as a maximum width so the done button's label stretches across the space it is offered.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The text is looked up as a localization key instead of being shown as written.
Text keyed(const std::string& key) { return Text(LocalizedKey{key}); }

// Sizes go through getRelativeFontSize, so the same point value scales with the screen.
View centred(Text text, double size, FontWeight weight, Color color) {
  return text.font(Font::system(getRelativeFontSize(size), weight))
      .foregroundColor(color)
      .multilineTextAlignment(TextAlignment::center);
}

// The divider line is drawn in the foreground colour at 20% opacity.
View divider(const SDKColorScheme& scheme) {
  return Divider().background(View(scheme.onBackgroundColor().opacity(0.2)));
}

View heading(const std::string& key, const SDKColorScheme& scheme) {
  return keyed(key)
      .font(Font::system(getRelativeFontSize(18), FontWeight::semibold))
      .foregroundColor(scheme.onBackgroundColor());
}

// The label sits at the leading edge and the badge at the trailing edge; an absent status shows an
// "Unknown" badge.
View statusRow(const std::string& labelKey, const std::optional<std::string>& status, const SDKColorScheme& scheme,
               const std::string& id) {
  return HStack({keyed(labelKey)
                     .font(Font::system(getRelativeFontSize(14), FontWeight::medium))
                     .foregroundColor(scheme.onBackgroundColor().opacity(0.7)),
                 Spacer(), View(StatusBadge{status.value_or("Unknown")})})
      .testId(id);
}

// The label is localized from the kit bundle up front, because ScoreRow takes plain text.
// valueColor is optional and only the rating row sets it.
View scoreRow(const std::string& labelKey, const std::string& value, const SDKColorScheme& scheme, const std::string& id,
              std::optional<Color> valueColor = std::nullopt) {
  const std::string label = platform::Services::current().kitBundle()->localizedString(labelKey);
  return View(ScoreRow{label, value, scheme, valueColor}).testId(id);
}

// Rows are aligned to the leading edge and spaced 12 relative points apart.
View section(std::vector<View> rows) {
  return VStack({.alignment = Alignment::leading(), .spacing = getRelativeHeight(12)}, std::move(rows));
}

// Absent document and anti-spoofing scores show as 0. The person score also defaults to 0 and goes
// through wholeScore.
View detailsCard(const VerificationResult& result, const SDKColorScheme& scheme) {
  View document = section({heading("verification_document_result", scheme),
                            statusRow("status", result.documentStatus, scheme, "documentStatusRow"),
                            divider(scheme),
                            scoreRow("face_match_score", std::to_string(result.faceMatchScore), scheme, "faceMatchRow"),
                            divider(scheme),
                            scoreRow("document_score", std::to_string(result.documentScore.value_or(0)), scheme,
                                     "documentScoreRow"),
                            divider(scheme),
                            scoreRow("anti_spoofing_score", std::to_string(result.antiSpoofingFaceScore.value_or(0)),
                                     scheme, "antiSpoofingRow")});
  // An absent person rating shows "N/A", tinted with the primary button colour; the heading gets
  // 12 extra relative points above it.
  View background =
      section({heading("verification_background_check", scheme).padding(edge(Edge::top), getRelativeHeight(12)),
               statusRow("result", result.personResult, scheme, "personResultRow"), divider(scheme),
               scoreRow("person_search_score", std::to_string(wholeScore(result.personScore.value_or(0))), scheme,
                        "personScoreRow"),
               divider(scheme),
               scoreRow("person_search_rating", result.personRating.value_or("N/A"), scheme, "personRatingRow",
                        scheme.primaryButtonColor())});
  // Both sections sit on a rounded card at 50% of the surface colour, inset 20 relative points
  // from the screen sides.
  return VStack({.alignment = Alignment::leading(), .spacing = getRelativeHeight(16)}, {document, background})
      .padding(viewRelativeWidth(20))
      .background(RoundedRectangle(20).fill(scheme.surfaceColor().opacity(0.5)))
      .padding(horizontalEdges, viewRelativeWidth(20))
      .padding(edge(Edge::bottom), getRelativeHeight(20))
      .testId("detailsCard");
}

// The server's message is shown verbatim so it is never looked up as a key; without one, the
// generic failure key is used.
View failureMessage(const std::optional<VerificationResult>& result, const SDKColorScheme& scheme) {
  const bool hasMessage = result && result->errorMessage;
  Text message = hasMessage ? Text::verbatim(*result->errorMessage) : keyed("verify_process_fail_viewText");
  return centred(message, 16, FontWeight::medium, scheme.onBackgroundColor().opacity(0.8))
      .padding(horizontalEdges, viewRelativeWidth(20))
      .padding(edge(Edge::bottom), getRelativeHeight(20))
      .testId("failureMessage");
}

// The icon and title colour follow success alone, so an absent result gets the red cross and the
// failure title.
View header(const std::optional<VerificationResult>& result, bool success, const SDKColorScheme& scheme) {
  const Color tint = success ? Color::system("systemGreen") : Color::system("systemRed");
  std::vector<View> lines{
      View(Image::symbol(success ? "checkmark.circle.fill" : "xmark.circle.fill").resizable())
          .aspectRatio(std::nullopt, false)
          .frame({.width = viewRelativeWidth(100), .height = viewRelativeWidth(100)})
          .foregroundColor(tint)
          .padding(edge(Edge::top), getRelativeHeight(80))
          .testId("resultIcon"),
      centred(keyed(success ? "verify_process_success_viewTitle" : "verify_process_fail_viewTitle"), 28,
              FontWeight::bold, scheme.secondaryColor())
          .padding(horizontalEdges, viewRelativeWidth(20))};
  // The result is dereferenced only when success holds, and success already requires a present
  // result.
  if (success && result->firstName && result->lastName) {
    // The "%@ %@" format from the host app's Localizable table puts first then last name.
    lines.push_back(centred(Text(LocalizedKey{"%@ %@", BundleKind::host, "Localizable",
                                              {*result->firstName, *result->lastName}}),
                            22, FontWeight::semibold, scheme.onBackgroundColor())
                        .testId("nameLine"));
  }
  // The member line is shown whenever an account number exists, independent of the name line.
  if (success && result->accountNumber) {
    lines.push_back(centred(Text(LocalizedKey{"Member ID: %@", BundleKind::host, "Localizable", {*result->accountNumber}}),
                            16, FontWeight::medium, scheme.onBackgroundColor().opacity(0.8))
                        .testId("memberLine"));
  }
  return VStack({.spacing = getRelativeHeight(12)}, std::move(lines)).padding(edge(Edge::bottom), getRelativeHeight(20));
}

// The button label changes with the outcome, but both cases press the same onComplete.
View doneButton(bool success, const std::function<void()>& onComplete, const SDKColorScheme& scheme) {
  View label = keyed(success ? "verify_process_success_backButtonLabel" : "verify_process_fail_backButtonLabel")
                   .font(Font::system(getRelativeFontSize(18), FontWeight::bold))
                   .foregroundColor(Color::white())
                   .frame(FlexibleFrame{.maxWidth = kInfinity})
                   .padding(verticalEdges, getRelativeHeight(16))
                   .background(RoundedRectangle(viewRelativeWidth(25)).fill(scheme.primaryButtonColor()));
  // The callback is copied into the action, and an empty one makes the press do nothing.
  return Button(label,
                [onComplete] {
                  if (onComplete) onComplete();
                })
      .buttonStyle(ButtonStyle::plain)
      .padding(horizontalEdges, viewRelativeWidth(20))
      .padding(edge(Edge::bottom), getRelativeHeight(60))
      .testId("doneButton");
}

}  // namespace

View VerificationScreenView::body(Ctx&) const {
  const auto scheme = ColorManager::shared().getCurrentScheme();
  // An absent result and a present but unsuccessful one both take the failure layout.
  const bool success = verificationResult && verificationResult->isSuccessful;
  View middle = success ? detailsCard(*verificationResult, scheme) : failureMessage(verificationResult, scheme);
  View content = VStack({.spacing = 0}, {header(verificationResult, success, scheme), middle,
                                         doneButton(success, onComplete, scheme)});
  return ScrollView(content)
      .background(View(ColorManager::shared().getGradient()).ignoresSafeArea())
      .ignoresSafeArea()
      .testId("VerificationScreenView");
}

}  // namespace Quellora
