/*
 * Builds the Okta ID entry screen. The typed id, a store-failure flag, the field's focus and a
 * focus timer live in context state. On appearance the field is focused after 0.5 s and filled
 * from the keychain item of the current environment. The continue button is enabled only while
 * isAcceptable holds for the text. Pressing it stores the trimmed id, then either shows an inline
 * error on a keychain failure or calls onComplete. The page stacks the top bar with the back
 * action, an optional failure banner, the scrolling form and the button at the bottom, sized to
 * the geometry proxy.
 */
#include "screens/flow/CollectOktaIDView.h"

#include <limits>
#include <vector>

#include "components/RelativeSize.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Console.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Timer.h"
#include "platform/ui/Views.h"
#include "screens/document/DocumentScreenParts.h"
#include "screens/face/FaceScreenTopBar.h"
#include "screens/flow/OktaIDKeychain.h"
#include "sdk/UnicodeText.h"
#include "service/LogRedaction.h"
#include "service/KeychainHelper.h"
#include "theme/ColorManager.h"
#include "theme/FontScheme.h"
#include "quellora/SDKColorScheme.h"

namespace Quellora {
using namespace platform::ui;

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The pending focus request, cancelled when the screen goes away.
struct FocusTimer {
  // Optional so cancel knows whether a timer was scheduled; it is reset afterwards, so repeated
  // cancels are harmless.
  std::optional<Timer> timer;
  void cancel() {
    if (timer) timer->cancel();
    timer.reset();
  }
};

// Looked up in the host bundle, unlike the plain LocalizedKey texts elsewhere on this screen.
Text hostText(const std::string& text) { return Text(LocalizedKey{text, BundleKind::host}); }

View failureBanner() {
  // Both texts are fixed; the content of errorMessage is never shown.
  View texts = VStack({.alignment = Alignment::leading(), .spacing = 4},
                      {hostText("Registration Failed").font(Font::system(16, FontWeight::bold)).foregroundColor(Color::white()),
                       hostText("Please verify your Okta ID and try again")
                           .font(Font::system(14))
                           .foregroundColor(Color::white().opacity(0.9))});
  return HStack({.spacing = 12}, {View(Image::symbol("exclamationmark.triangle.fill"))
                                      .font(Font::system(20))
                                      .foregroundColor(Color::white()),
                                  texts, Spacer()})
      .padding(16)
      .background(RoundedRectangle(12).fill(Color::red().opacity(0.9)))
      .padding(horizontalEdges, viewRelativeWidth(20))
      .padding(edge(Edge::bottom), 12)
      .testId("failureBanner");
}

View inputBlock(const SDKColorScheme& scheme, Binding<std::string> text, Binding<bool> focus, bool storeFailed) {
  std::vector<View> items{
      Text(LocalizedKey{"okta_id_label"})
          .font(FontScheme::kLatoMedium(getRelativeHeight(14)))
          .foregroundColor(scheme.onBackgroundColor())
          .padding(edge(Edge::leading), viewRelativeWidth(20)),
      TextField(documentscreen::kitString("okta_id_placeholder"), std::move(text))
          .font(FontScheme::kLatoRegular(getRelativeHeight(16)))
          .foregroundColor(scheme.onBackgroundColor())
          .focused(std::move(focus))
          .padding()
          .background(ZStack(Alignment::center(),
                             {RoundedRectangle(8).fill(scheme.backgroundColor().opacity(0.1)),
                              RoundedRectangle(8).stroke(scheme.primaryColor().opacity(0.5), {.lineWidth = 1.5})}))
          .padding(horizontalEdges, viewRelativeWidth(20))
          .testId("oktaIDField")};
  // Shown under the field only after the last submit failed to store; a later successful store
  // clears it.
  if (storeFailed) {
    items.push_back(Text(LocalizedKey{"okta_id_storeFailed"})
                        .font(FontScheme::kLatoMedium(getRelativeHeight(14)))
                        .foregroundColor(Color::red())
                        .padding(horizontalEdges, viewRelativeWidth(20))
                        .testId("storeFailed"));
  }
  return VStack({.alignment = Alignment::leading(), .spacing = getRelativeHeight(8)}, std::move(items))
      .padding(edge(Edge::bottom), getRelativeHeight(12));
}

}  // namespace

bool CollectOktaIDView::isAcceptable(const std::string& oktaID) {
  // Example: "  ab\n" trims to "ab", 2 characters, and is rejected; " abc " trims to "abc" and
  // passes.
  const std::string trimmed = UnicodeText::trimmingWhitespaceAndNewlines(oktaID);
  return !trimmed.empty() && UnicodeText::characterCount(trimmed) >= 3;
}

View CollectOktaIDView::body(Ctx& ctx) const {
  const auto scheme = ColorManager::shared().getCurrentScheme();
  auto oktaID = ctx.state<std::string>("oktaID", "");
  auto storeFailed = ctx.state<bool>("storeFailed", false);
  auto focus = ctx.focusState("oktaIDField");
  auto focusTimer = ctx.stateObject<FocusTimer>("focusTimer", [] { return std::make_shared<FocusTimer>(); });
  // Computed from the current text at each build; it drives both the button's disabled state and
  // its dimmed colour.
  const bool isValid = isAcceptable(oktaID.get());

  auto submit = [oktaID, storeFailed, onComplete = onComplete] {
    const std::string trimmed = UnicodeText::trimmingWhitespaceAndNewlines(oktaID.get());
    // Checked again at submit, so an unacceptable id never reaches the keychain.
    if (!isAcceptable(trimmed)) return;
    try {
      // The trimmed text is stored, so surrounding white space is not kept. The account comes from
      // the SDK's environment at this moment, not from the environment field.
      OktaIDKeychain::store(trimmed);
    } catch (const KeychainHelper::KeychainError& error) {
      // Only KeychainError is caught; the screen stays and shows the inline message, and
      // onComplete is not called.
      storeFailed.set(true);
      // Only truncatedId of the id goes into the printed line.
      platform::print("❌ Okta ID could not be stored in keychain: " + truncatedId(trimmed) + " (" +
                      error.what() + ")");
      return;
    }
    // Cleared before onComplete, so a success after a failed attempt removes the message.
    storeFailed.set(false);
    platform::print("📝 Okta ID collected and stored in keychain: " + truncatedId(trimmed));
    if (onComplete) onComplete();
  };
  View continueButton =
      Button(Text(LocalizedKey{"okta_id_nextButtonLabel"})
                 .font(FontScheme::kLatoBold(getRelativeHeight(16)))
                 .foregroundColor(Color::white())
                 .frame(FlexibleFrame{.maxWidth = kInfinity, .minHeight = getRelativeHeight(50),
                                      .maxHeight = getRelativeHeight(50)})
                 .background(View(isValid ? scheme.primaryColor() : scheme.primaryColor().opacity(0.5)))
                 .cornerRadius(8),
             submit)
          .disabled(!isValid)
          .padding(horizontalEdges, viewRelativeWidth(20))
          .padding(edge(Edge::bottom), getRelativeHeight(16))
          .testId("continueButton");

  // Captures a copy of the view so onBack and errorMessage are still valid whenever the geometry
  // reader calls this.
  auto page = [=, view = *this](const GeometryProxy& proxy) {
    View title = Text(LocalizedKey{"okta_id_navTitle"})
                     .font(FontScheme::kLatoBold(getRelativeHeight(18)))
                     .foregroundColor(scheme.onBackgroundColor())
                     .lineLimit(1)
                     .minimumScaleFactor(0.7);
    // The safe-area top inset lets the bar pad itself below the top edge.
    View header = FaceScreenTopBar{.onBack = view.onBack,
                                   .topInset = proxy.safeAreaInsets.top,
                                   .trailing = {Spacer(), title, Spacer()},
                                   .horizontalPadding = viewRelativeWidth(20),
                                   .bottomPadding = getRelativeHeight(12)};
    View form = VStack(
        {.spacing = getRelativeHeight(6)},
        {View(Image::kitAsset("okta_id_icon").renderingMode(ImageRenderingMode::template_).resizable())
             .aspectRatio(std::nullopt, false)
             .frame({.width = getRelativeHeight(100), .height = getRelativeHeight(100)})
             .foregroundColor(scheme.secondaryColor())
             .padding(edge(Edge::top), getRelativeHeight(20)),
         Text(LocalizedKey{"okta_id_viewTitle"})
             .font(FontScheme::kLatoBold(getRelativeHeight(22)))
             .foregroundColor(scheme.onBackgroundColor())
             .multilineTextAlignment(TextAlignment::center)
             .padding(horizontalEdges, viewRelativeWidth(20)),
         Text(LocalizedKey{"okta_id_viewText"})
             .font(FontScheme::kLatoRegular(getRelativeHeight(15)))
             .foregroundColor(scheme.onBackgroundColor().opacity(0.7))
             .multilineTextAlignment(TextAlignment::center)
             .padding(horizontalEdges, viewRelativeWidth(20)),
         inputBlock(scheme, oktaID.binding(), focus.binding(), storeFailed.get()), Spacer()});
    std::vector<View> rows{header};
    // Presence alone decides; an empty string still shows the banner.
    if (view.errorMessage) rows.push_back(failureBanner());
    rows.push_back(ScrollView(form));
    rows.push_back(continueButton);
    // The column takes exactly the proxy's size, while the gradient behind it extends past the
    // safe area.
    return VStack({.spacing = 0}, std::move(rows))
        .frame({.width = proxy.size.width, .height = proxy.size.height})
        .background(View(ColorManager::shared().getGradient()).ignoresSafeArea());
  };
  return NavigationStack(GeometryReader(page))
      .navigationBarHidden(true)
      .onAppear([oktaID, focus, focusTimer] {
        // The previous timer is cancelled before a new one is scheduled, so repeated appearances
        // do not stack focus requests.
        focusTimer->cancel();
        focusTimer->timer = Timer::after(0.5, [focus] { focus.set(true); });
        try {
          // Each appearance replaces the current text with the stored id; with no stored id the
          // text stays as it is.
          if (auto stored = OktaIDKeychain::stored()) oktaID.set(*stored);
        } catch (const KeychainHelper::KeychainError&) {
          // An unreadable keychain leaves the field as it is.
        }
      })
      .onDisappear([focusTimer] { focusTimer->cancel(); })
      .testId("CollectOktaIDView");
}

}  // namespace Quellora
