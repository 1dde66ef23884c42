/*
 * Renders the authentication flow from an AccountAuthenticationModel kept in view state. The
 * model's state picks the page. Success gets a page of its own. Every other state gets a framed
 * page with a header and one of three bodies: the biometric prompt, the error view or the
 * processing spinner. Buttons and the appear and disappear events call model operations through a
 * weak reference, so no closure keeps the model alive. The model is bound to the current view on
 * each render before its state is read.
 */
#include "quellora/QuelloraAuthenticationView.h"

#include <limits>

#include "components/RelativeSize.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"
#include "screens/auth/AccountAuthenticationModel.h"
#include "theme/ColorManager.h"
#include "theme/FontScheme.h"
#include "quellora/SDKColorScheme.h"

namespace Quellora {
using namespace platform::ui;

namespace {
// Fixed texts are keys of the host's table, shown as written without an entry.
Text hostText(const std::string& key) { return Text(LocalizedKey{key, BundleKind::host}); }

// The spinner is scaled fourfold, with fixed relative gaps of 83 and 26 below it and below the
// title.
View processingView(const SDKColorScheme& scheme) {
  return VStack({.spacing = 0},
                {ProgressView().tint(scheme.secondaryColor()).scaleEffect(4),
                 Spacer(0).frame({.height = getRelativeHeight(83)}),
                 hostText("Processing").font(FontScheme::kLatoBold(getRelativeHeight(32))).fontWeight(FontWeight::bold)
                     .foregroundColor(scheme.onBackgroundColor()),
                 Spacer(0).frame({.height = getRelativeHeight(26)}),
                 hostText("Do not close app").font(FontScheme::kLatoMedium(getRelativeHeight(18)))
                     .fontWeight(FontWeight::medium).foregroundColor(scheme.onBackgroundColor().opacity(0.7))})
      .testId("processingView");
}

// The face symbol and headline use the secondary colour, and the hint is dimmed to 70 percent.
View biometricRequiredView(const SDKColorScheme& scheme) {
  return VStack({.spacing = 16},
                {Image::symbol("faceid").font(Font::system(80)).foregroundColor(scheme.secondaryColor()),
                 hostText("Biometric Authentication Required")
                     .font(Font::system(getRelativeHeight(24), FontWeight::bold))
                     .foregroundColor(scheme.secondaryColor()),
                 hostText("Please use your fingerprint or face to complete authentication")
                     .font(Font::system(getRelativeHeight(18)))
                     .foregroundColor(scheme.onBackgroundColor().opacity(0.7))})
      .multilineTextAlignment(TextAlignment::center)
      .testId("biometricRequiredView");
}

// The label is stretched to full width before the height, fill and rounding are applied, so the
// coloured bar spans the row. Height and radius differ per caller: 50 and 25 for Try Again, 56 and
// 8 for Back Home.
View filledButton(const std::string& key, const SDKColorScheme& scheme, double height, double radius,
                  std::function<void()> action) {
  View label = hostText(key)
                   .font(Font::system(getRelativeHeight(18), FontWeight::bold))
                   .foregroundColor(scheme.onSecondaryColor());
  return Button(label.frame(FlexibleFrame{.maxWidth = std::numeric_limits<double>::infinity()})
                    .frame({.height = height})
                    .background(scheme.secondaryColor())
                    .cornerRadius(radius),
                std::move(action));
}

// An absent message falls back to "Authentication failed", shown verbatim rather than looked up.
View errorView(const SDKColorScheme& scheme, const std::optional<std::string>& message,
               std::function<void()> tryAgain) {
  return VStack({.spacing = 20},
                {Image::symbol("xmark.circle.fill").font(Font::system(100)).foregroundColor(Color::red())
                     .padding(verticalEdges, 40),
                 hostText("Authentication Failed").font(Font::system(getRelativeHeight(28), FontWeight::bold))
                     .foregroundColor(Color::red()).padding(verticalEdges, 20),
                 Text::verbatim(message.value_or("Authentication failed"))
                     .font(Font::system(getRelativeHeight(18)))
                     .foregroundColor(scheme.onBackgroundColor().opacity(0.7))
                     .testId("errorMessage")
                     .padding(edge(Edge::bottom), 32),
                 filledButton("Try Again", scheme, 50, 25, std::move(tryAgain))})
      .multilineTextAlignment(TextAlignment::center)
      .testId("errorView");
}

// The success page draws its own gradient and reads the current scheme itself, because it sits
// outside the framed layout.
View successView(std::function<void()> backHome) {
  const auto scheme = ColorManager::shared().getCurrentScheme();
  return ZStack({View(ColorManager::shared().getGradient()).ignoresSafeArea(),
                 VStack({.spacing = 20},
                        {Spacer(),
                         Image::symbol("checkmark.circle.fill").font(Font::system(100))
                             .foregroundColor(scheme.secondaryColor()),
                         hostText("Authentication Successful!")
                             .font(Font::system(getRelativeHeight(32), FontWeight::bold))
                             .foregroundColor(scheme.onBackgroundColor()),
                         Spacer(),
                         filledButton("Back Home", scheme, 56, 8, std::move(backHome))
                             .padding(horizontalEdges, 20)
                             .padding(edge(Edge::bottom), 40)})})
      .testId("successView");
}

// The clear chevron on the right balances the back button, so the spacers keep the title centred.
View header(const SDKColorScheme& scheme, std::function<void()> back) {
  const Font icon = Font::system(20, FontWeight::semibold);
  return HStack({Button(Image::symbol("chevron.left").font(icon).foregroundColor(scheme.secondaryColor()),
                        std::move(back))
                     .testId("authenticationBack"),
                 Spacer(),
                 hostText("Authentication").font(Font::system(18, FontWeight::semibold))
                     .foregroundColor(scheme.secondaryColor())
                     .testId("authenticationTitle")
                     .fixedSize(),
                 Spacer(),
                 Image::symbol("chevron.left").font(icon).foregroundColor(Color::clear())})
      .padding(EdgeInsets{16, 20, 24, 20});
}
}  // namespace

View QuelloraAuthenticationView::body(Ctx& ctx) const {
  auto model = ctx.stateObject<AccountAuthenticationModel>(
      "model", [] { return std::make_shared<AccountAuthenticationModel>(); });
  // The current view is handed to the model on each render, before any state below is read.
  model->bind(*this);
  std::weak_ptr<AccountAuthenticationModel> weak = model;
  // act turns an operation into a closure: act(&AccountAuthenticationModel::backHome) calls
  // backHome on the model only while it is still alive.
  auto act = [weak](void (AccountAuthenticationModel::*operation)()) {
    return [weak, operation] {
      if (auto m = weak.lock()) ((*m).*operation)();
    };
  };
  View main;
  // Success replaces the whole navigation stack, so the success page has no header or back button.
  if (model->authenticationState() == AuthState::success) {
    main = successView(act(&AccountAuthenticationModel::backHome));
  } else {
    const auto scheme = ColorManager::shared().getCurrentScheme();
    // Any state other than success, requestingBiometric and failure shows the processing view.
    View screen = model->authenticationState() == AuthState::requestingBiometric ? biometricRequiredView(scheme)
                  : model->authenticationState() == AuthState::failure
                      ? errorView(scheme, model->errorMessage(), act(&AccountAuthenticationModel::tryAgain))
                      : processingView(scheme);
    main = NavigationStack(GeometryReader([scheme, screen, back = act(&AccountAuthenticationModel::back)](
                                              const GeometryProxy& proxy) {
      return ZStack({View(ColorManager::shared().getGradient()).ignoresSafeArea(),
                     VStack({.spacing = 0},
                            {header(scheme, back),
                             VStack({.spacing = 20}, {Spacer(), screen, Spacer()}).padding(horizontalEdges, 20)})})
          .frame({.width = proxy.size.width, .height = proxy.size.height});
    }));
  }
  // The appear and disappear hooks attach to whichever page was built, so switching pages still
  // reports to the model.
  return main.onAppear(act(&AccountAuthenticationModel::appeared))
      .onDisappear(act(&AccountAuthenticationModel::disappeared));
}

}  // namespace Quellora
