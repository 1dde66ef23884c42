/*
 * Builds the failed-chip-read screen from a retry count and three callbacks: a header with the
 * back control, an error icon, a title and a message, an attempt line once a read has failed, a
 * tips card, and a stack of buttons at the bottom. The retry button shows only while the count is
 * below the maximum of three, and the skip label changes once the count reaches it. Sizes come
 * from getRelativeHeight and viewRelativeWidth. Texts are looked up in the host's string table,
 * except the tip rows, which are shown verbatim.
 */
#include "screens/passport/ScanChipRetryView.h"

#include <limits>

#include "components/RelativeSize.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"
#include "screens/passport/ChipScreenParts.h"
#include "theme/ColorManager.h"
#include "theme/FontScheme.h"
#include "quellora/SDKColorScheme.h"

namespace Quellora {
using namespace platform::ui;

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// A fixed English text, translated by the host's string table when it has an entry.
Text hostText(const std::string& text) { return Text(LocalizedKey{text, BundleKind::host}); }

// A text with counts: the host's entry for the format key, filled with the counts.
Text hostText(const std::string& format, std::vector<platform::FormatArgument> counts) {
  return Text(LocalizedKey{format, BundleKind::host, "Localizable", std::move(counts)});
}

// A bullet row whose text is shown verbatim, not looked up. The trailing spacer keeps the text at
// the leading edge.
View instructionRow(const std::string& text) {
  return HStack({.alignment = Alignment::top(), .spacing = 8}, {Text::verbatim("•"), Text::verbatim(text), Spacer()});
}

// A full-width button 50 relative points tall with 8-point rounded corners. The closure copies the
// action and does nothing when the action is empty.
View wideButton(Text label, Color textColor, Color fill, const std::function<void()>& action, const std::string& id) {
  View shown = View(std::move(label).font(FontScheme::kLatoBold(getRelativeHeight(16))).foregroundColor(textColor))
                   .frame(FlexibleFrame{.maxWidth = infinity})
                   .frame({.height = getRelativeHeight(50)})
                   .background(View(Rectangle().fill(fill)))
                   .cornerRadius(8);
  return Button(shown, [action] {
           if (action) action();
         })
      .testId(id);
}

}  // namespace

// The count is the number of failed attempts so far. No constructor sets the maximum, so it stays
// 3.
ScanChipRetryView::ScanChipRetryView(int64_t currentRetryCount, std::function<void()> retry, std::function<void()> back,
                                     std::function<void()> skip)
    : onRetry(std::move(retry)), onBack(std::move(back)), onSkip(std::move(skip)), currentRetryCount_(currentRetryCount) {}

Text ScanChipRetryView::attemptText() const {
  // Example: after one failed attempt the format gets the counts 1 and 3.
  return hostText("Attempt %lld of %lld failed", {currentRetryCount_, maxRetries_});
}

Text ScanChipRetryView::retryText() const {
  // One ahead of the failed count, because it names the attempt that the button starts: after one
  // failure it fills in 2 and 3.
  return hostText("Try Again (%lld/%lld)", {currentRetryCount_ + 1, maxRetries_});
}

std::string ScanChipRetryView::skipText() const {
  // Once the count reaches the maximum, no retry button is left, so the label speaks of continuing
  // without the chip.
  return currentRetryCount_ >= maxRetries_ ? "Continue Without NFC" : "Skip NFC Scan";
}

View ScanChipRetryView::body(Ctx&) const {
  const auto scheme = ColorManager::shared().getCurrentScheme();
  // A copy goes into the reader's closure, so the page keeps this instance's count and callbacks.
  const ScanChipRetryView view = *this;
  return NavigationStack(GeometryReader([view, scheme](const GeometryProxy& proxy) {
           View header = HStack({chipBackControl(view.onBack, scheme), Spacer()})
                             .padding(horizontalEdges, 20)
                             .padding(edge(Edge::top), chipHeaderTopPadding(proxy.safeAreaInsets.top))
                             .padding(edge(Edge::bottom), 12);
           // The error icon is square, 80 relative width points each way, in the scheme's error
           // colour.
           std::vector<View> message{
               View(Image::symbol("exclamationmark.circle.fill").resizable())
                   .aspectRatio(std::nullopt, false)
                   .frame({.width = viewRelativeWidth(80), .height = viewRelativeWidth(80)})
                   .foregroundColor(scheme.errorColor()),
               hostText("NFC Scan Failed")
                   .font(FontScheme::kLatoBold(getRelativeHeight(24)))
                   .foregroundColor(scheme.onBackgroundColor())
                   .multilineTextAlignment(TextAlignment::center),
               View(hostText("Unable to read passport chip. Please try again with the following tips:")
                        .font(FontScheme::kLatoRegular(getRelativeHeight(16)))
                        .foregroundColor(scheme.onBackgroundColor().opacity(0.7)))
                   .multilineTextAlignment(TextAlignment::center)
                   .padding(horizontalEdges, viewRelativeWidth(32))
                   .lineSpacing(4)};
           // The attempt line appears only after a failed attempt, so a count of 0 leaves it out.
           if (view.currentRetryCount_ > 0) {
             message.push_back(view.attemptText()
                                   .font(FontScheme::kLatoRegular(getRelativeHeight(14)))
                                   .foregroundColor(scheme.onBackgroundColor().opacity(0.7)));
           }
           View tips = VStack({.alignment = Alignment::leading(), .spacing = getRelativeHeight(8)},
                              {instructionRow("Remove phone case if present"), instructionRow("Lay passport flat on a table"),
                               instructionRow("Hold phone steady on passport cover"),
                               instructionRow("Do NOT move until scan completes (10-15 seconds)")})
                           .font(FontScheme::kLatoRegular(getRelativeHeight(14)))
                           .foregroundColor(scheme.onSurfaceColor());
           message.push_back(
               VStack({.alignment = Alignment::leading(), .spacing = getRelativeHeight(12)},
                      {hostText("📱 Tips for Successful Scan")
                           .font(FontScheme::kLatoBold(getRelativeHeight(16)))
                           .foregroundColor(scheme.primaryButtonColor()),
                       tips})
                   .padding(viewRelativeWidth(16))
                   .background(View(RoundedRectangle(12, CornerStyle::continuous).fill(scheme.surfaceColor().opacity(0.5))))
                   .padding(horizontalEdges, viewRelativeWidth(24))
                   .padding(edge(Edge::top), getRelativeHeight(8)));
           std::vector<View> buttons;
           // Example: counts 0 to 2 show both retry and skip, while a count of 3 shows only the
           // skip button, labelled for going on without NFC.
           if (view.currentRetryCount_ < view.maxRetries_) {
             buttons.push_back(wideButton(view.retryText(), scheme.primaryButtonTextColor(), scheme.primaryButtonColor(),
                                          view.onRetry, "retryButton"));
           }
           buttons.push_back(wideButton(hostText(view.skipText()), scheme.secondaryButtonTextColor(), scheme.secondaryButtonColor(),
                                        view.onSkip, "skipButton"));
           // Spacers centre the message between the header and the buttons, which sit 32 relative
           // points above the bottom. The frame grows to fill the screen, with the scheme's
           // background behind it.
           return VStack(StackOptions{.spacing = 0},
                         {header, Spacer(), VStack({.spacing = getRelativeHeight(24)}, std::move(message)), Spacer(),
                          VStack({.spacing = getRelativeHeight(12)}, std::move(buttons))
                              .padding(horizontalEdges, viewRelativeWidth(24))
                              .padding(edge(Edge::bottom), getRelativeHeight(32))})
               .frame(FlexibleFrame{.maxWidth = infinity, .maxHeight = infinity})
               .background(View(Rectangle().fill(scheme.backgroundColor())));
         }))
      .navigationBarHidden(true)
      .ignoresSafeArea()
      .testId("ScanChipRetryView");
}

}  // namespace Quellora
