/*
 * Draws the demo home screen and swaps it wholesale for the verification or authentication flow.
 * Two state flags, enroll and authenticate, choose what body returns. The entries set these flags,
 * and the flows' callbacks clear them, so going back home is just a redraw. Verification
 * completion stores its message and raises the alert flag before clearing enroll, so home comes
 * back with the alert already showing. Observer callbacks run after the screen's own handling.
 * HomeContent holds only the layout and the two actions.
 */
#include "screens/auth/IntroHomeView.h"

#include <limits>

#include "components/RelativeSize.h"
#include "components/VersionView.h"
#include "platform/Services.h"
#include "platform/device/DeviceInfo.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Console.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/Image.h"
#include "platform/ui/RoundedCorners.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"
#include "quellora/QuelloraAuthenticationView.h"
#include "quellora/QuelloraSDK.h"
#include "quellora/QuelloraVerificationView.h"
#include "screens/auth/IntroHomeModel.h"
#include "theme/ColorConstants.h"
#include "theme/FontScheme.h"

namespace Quellora {
using namespace platform::ui;

namespace {
// Used as the unbounded maximum width of the logo and illustration frames.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

std::string hostText(const std::string& key) {
  // The host's main bundle is used here, not the kit bundle.
  return platform::Services::current().mainBundle()->localizedString(key);
}

// The font size scales with getRelativeHeight(32), so titles shrink on shorter screens.
Text titleText(const std::string& key, const Color& color) {
  return Text::verbatim(hostText(key))
      .font(FontScheme::kLatoRegular(getRelativeHeight(32)))
      .fontWeight(FontWeight::bold)
      .foregroundColor(color);
}

// One wide entry; taps on its padding count as taps on it.
View entry(View label, const Color& fill, bool enabled, const std::string& id, const std::function<void()>& action) {
  // The face has a fixed relative size of 353 by 59, with a fill of fully rounded corners.
  View face = label.frame({.width = viewRelativeWidth(353), .height = getRelativeHeight(59)})
                  .background(RoundedCorners{12.58, 12.58, 12.58, 12.58}.fill(fill));
  return Button(face, action)
      .disabled(!enabled)
      .testId(id)
      .padding(edge(Edge::top), getRelativeHeight(12))
      .padding(horizontalEdges, viewRelativeWidth(20))
      .onTapGesture([enabled, action] {
        // The guard mirrors .disabled, so a disabled entry also ignores taps on its padding.
        if (enabled) action();
      });
}

struct HomeContent {
  bool hasFullName;
  std::function<void()> verify;
  std::function<void()> authenticate;

  View body(Ctx&) const {
    // The frame uses the device's screen size, while only the logo and illustration heights come
    // from the proxy.
    const auto screen = platform::Services::current().device()->screenSize;
    // The closure copies this content, so it does not depend on the HomeContent value outliving
    // it.
    return NavigationStack(GeometryReader([*this, screen](const GeometryProxy& proxy) {
             return VStack({}, column(proxy.size.height))
                 .frame({.width = screen.width, .height = screen.height})
                 .background(
                     View(LinearGradient{
                              {{ColorConstants::Bluegray900(), 0}, {ColorConstants::Gray900(), 1}}, {0, 0}, {1, 1}})
                         .ignoresSafeArea());
           }))
        .ignoresSafeArea();
  }

  std::vector<View> column(double height) const {
    std::vector<View> rows;
    // The logo may be at most a seventh and a half of the height: a 750-point height allows 100
    // points.
    rows.push_back(View(Image::hostAsset("logo").resizable())
                       .aspectRatio()
                       .clipped()
                       .frame(FlexibleFrame{.maxWidth = kInfinity, .maxHeight = height / 7.5})
                       .testId("homeLogo")
                       .padding(edge(Edge::top), getRelativeHeight(20))
                       .padding(horizontalEdges, viewRelativeWidth(20))
                       .padding(verticalEdges, getRelativeHeight(-14)));
    rows.push_back(titleText("intro_viewTitle.1", ColorConstants::WhiteA700())
                       .frame({.width = viewRelativeWidth(361)})
                       .testId("homeTitle")
                       .padding(edge(Edge::top), getRelativeHeight(28)));
    // The title continues in three pieces on one line; the middle one is yellow.
    rows.push_back(HStack({}, {titleText("intro_viewTitle.2", ColorConstants::WhiteA700()),
                               titleText("intro_viewTitle.3", ColorConstants::Yellow900()),
                               titleText("intro_viewTitle.4", ColorConstants::WhiteA700())}));
    // The illustration may be at most height / 4.5: a 900-point height allows 200 points.
    rows.push_back(View(Image::hostAsset("intro_home_view_image").resizable())
                       .aspectRatio()
                       .clipped()
                       .frame(FlexibleFrame{.maxWidth = kInfinity, .maxHeight = height / 4.5})
                       .padding(verticalEdges, getRelativeHeight(20))
                       .padding(horizontalEdges, viewRelativeWidth(20)));
    // The verify entry is always enabled and always styled the same way.
    rows.push_back(entry(Text::verbatim(hostText("intro_buttonVerify"))
                             .font(Font::textStyle(TextStyle::title2))
                             .fontWeight(FontWeight::bold)
                             .foregroundColor(ColorConstants::Yellow900()),
                         ColorConstants::WhiteA700(), true, "verifyEntry", verify));
    // Only this entry keeps to one line, shrinking to half; the verify label wraps.
    rows.push_back(entry(View(Text::verbatim(hostText("intro_buttonAuthenticate"))
                                  .font(Font::textStyle(TextStyle::title2))
                                  .foregroundColor(hasFullName ? ColorConstants::WhiteA700() : Color::black()))
                             .lineLimit(1)
                             .minimumScaleFactor(0.5),
                         hasFullName ? ColorConstants::Yellow900() : ColorConstants::Gray500(), hasFullName,
                         "authenticateEntry", authenticate)
                       .lineLimit(1)
                       .minimumScaleFactor(0.5));
    // The hint shows only when no full name is stored.
    if (!hasFullName) {
      rows.push_back(Text::verbatim(hostText("intro_authNeeded"))
                         .font(Font::textStyle(TextStyle::caption))
                         .foregroundColor(Color::white())
                         .lineLimit(1)
                         .minimumScaleFactor(0.01)
                         .testId("authNeeded"));
    }
    // The label's 500-point text shrinks into the width and height the column leaves it.
    rows.push_back(View(VersionView{}).padding(edge(Edge::top), getRelativeHeight(40)));
    return rows;
  }
};
}  // namespace

View IntroHomeView::body(Ctx& ctx) const {
  // This reads the same "accountFullName" key that IntroHomeModel writes, so the screen redraws
  // when a verification sets or clears the name.
  const bool hasFullName =
      ctx.appStorage<std::optional<std::string>>("accountFullName", std::nullopt).get().has_value();
  const bool isDeveloperMode = ctx.appStorage<bool>("isDeveloperMode", false).get();
  ctx.appStorage<std::string>("appEnvironment", "stage");  // redraws when the environment changes
  auto enroll = ctx.state<bool>("enroll", false);
  auto authenticate = ctx.state<bool>("authenticate", false);
  auto showVerificationResult = ctx.state<bool>("showVerificationResult", false);
  auto verificationMessage = ctx.state<std::string>("verificationMessage", "");
  // The model is rebuilt from the user defaults on each render, so it follows the stored
  // environment.
  const IntroHomeModel home = IntroHomeModel::current();
  const auto environment = QuelloraSDK::mapToVerificationEnvironment(home.environment);

  // Enroll is checked first, so it wins when both flags are set.
  if (enroll.get()) {
    auto enrollBinding = enroll.binding();
    auto shown = showVerificationResult.binding();
    auto message = verificationMessage.binding();
    return QuelloraVerificationView(
        QuelloraVerificationView::Configuration(1, std::nullopt, environment, std::nullopt, isDeveloperMode),
        [home, enrollBinding, shown, message, verified = observer.verified](const VerificationResult& result) {
          // The message is stored before the alert flag and enroll is cleared last, so the redrawn
          // home shows the alert with its text.
          message.set(home.verificationCompleted(result));
          shown.set(true);
          enrollBinding.set(false);
          if (verified) verified(result);
        },
        [enrollBinding, cancelled = observer.cancelled] {
          enrollBinding.set(false);
          if (cancelled) cancelled();
        });
  }
  // This is reached only when enroll is false.
  if (authenticate.get()) {
    auto authenticateBinding = authenticate.binding();
    auto completed = [authenticateBinding, authenticated = observer.authenticated](
                         const QuelloraAuthenticationView::AuthenticationResult& result) {
      IntroHomeModel::authenticationCompleted(result);
      authenticateBinding.set(false);
      if (authenticated) authenticated(result);
    };
    // A cancel prints a line, returns home, then tells the observer through the same cancelled
    // callback the verification flow uses.
    auto cancelled = [authenticateBinding, cancelled = observer.cancelled] {
      platform::print("Authentication cancelled by user");
      authenticateBinding.set(false);
      if (cancelled) cancelled();
    };
    return QuelloraAuthenticationView{home.authenticationConfiguration(), completed, cancelled};
  }
  auto enrollBinding = enroll.binding();
  auto authenticateBinding = authenticate.binding();
  // The verify action toggles enroll; since the entry shows only on home, where enroll is false, a
  // tap sets it.
  HomeContent content{hasFullName, [enrollBinding] { enrollBinding.set(!enrollBinding.get()); },
                      [authenticateBinding] {
                        // The tap re-checks against a fresh model because hasFullName alone does
                        // not cover the member id. Without a member id the tap does nothing, even
                        // though the entry looks enabled.
                        if (IntroHomeModel::current().canAuthenticate())
                          authenticateBinding.set(!authenticateBinding.get());
                      }};
  // The alert's visibility is bound to showVerificationResult, and its body is the message stored
  // by the last verification.
  return View(content).alert(hostText("Verification Result"), showVerificationResult.binding(),
                             {AlertButton{hostText("OK")}}, verificationMessage.get());
}

}  // namespace Quellora
