/*
 * Builds the developer card only while the stored developer-mode flag is set. Per view identity,
 * PanelStart captures once the two service addresses for the environment read on first build, the
 * system version and a keychain helper. Each build then assembles the title and rows for device,
 * model, client ids, the optional account, environment and push token. Secrets pass through
 * masked. Both addresses are printed to the console on every build that shows the card.
 */
#include "components/DeveloperModeView.h"

#include "components/RelativeSize.h"
#include "platform/Services.h"
#include "platform/device/DeviceInfo.h"
#include "platform/foundation/Console.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/RoundedCorners.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"
#include "quellora/AppConstants.h"
#include "quellora/Environment.h"
#include "sdk/Utilities.h"
#include "service/KeychainHelper.h"
#include "theme/ColorConstants.h"
#include "theme/StringConstants.h"

namespace Quellora {
using namespace platform::ui;

namespace {
// The number of trailing characters that masked leaves visible.
constexpr size_t visibleTail = 4;
const std::string ellipsis = "\xE2\x80\xA6";

// What the panel fixes when it is made: the addresses and the system version.
struct PanelStart {
  std::string authServiceUrl;
  std::string verificationServiceUrl;
  std::string currentVersion;
  KeychainHelper keychain{std::string(KeychainHelper::legacyService)};
};

// Falls back to a fixed text when no endpoint URL can be built for the type and environment.
std::string address(ServiceTypes type, Environment environment) {
  const auto url = Utilities::buildEndpointURL(type, environment);
  return url ? url->absoluteString() : "URL not available";
}

// Phones and pads get a generic name; any other idiom shows the raw machine identifier.
std::string genericModel(const platform::DeviceInfo& device) {
  switch (device.userInterfaceIdiom) {
    case platform::UserInterfaceIdiom::phone: return "iPhone";
    case platform::UserInterfaceIdiom::pad: return "iPad";
    default: return device.machineIdentifier;
  }
}

// Every row, the title included, stays inside the card (the design's 484-point rows were
// wider than its 351-point card and ran off the screen).
double cardWidth() { return viewRelativeWidth(351); }
// Rows are the card minus a fixed 12 unscaled points on each side, so on any screen a row is 24
// points narrower than the card.
double rowWidth() { return cardWidth() - 2 * 12; }

// Looks the key up in the host app's Localizable table and fills the arguments into its format.
Text hostText(std::string key, std::vector<platform::FormatArgument> arguments) {
  return Text(LocalizedKey{std::move(key), BundleKind::host, "Localizable", std::move(arguments)});
}

// A white centred caption row; minimumScaleFactor 0.01 lets long values shrink almost without
// limit to stay inside the row width.
View row(Text text, double top) {
  return View(text.font(Font::textStyle(TextStyle::caption)).foregroundColor(Color::white()))
      .multilineTextAlignment(TextAlignment::center)
      .minimumScaleFactor(0.01)
      .padding(edge(Edge::top), getRelativeHeight(top))
      .frame({.width = rowWidth()})
      .padding(edge(Edge::bottom), getRelativeHeight(5));
}

// Drawn at 0.6 in place: pulled up by the design's 10 points it covered the row above.
View tokenRow(const std::optional<std::string>& token) {
  // A missing or empty token shows the gray fallback row; a present token is masked before
  // display.
  const bool present = token && !token->empty();
  Text text = present ? hostText("FCM Device Token: %@)", {DeveloperModeView::masked(*token)}).foregroundColor(Color::white())
                      : hostText("FCM Token: Not available (handled by client app)", {}).foregroundColor(Color::gray());
  return View(text.font(Font::textStyle(TextStyle::caption)))
      .scaleEffect(0.6)
      .minimumScaleFactor(0.01)
      .multilineTextAlignment(TextAlignment::center)
      .frame({.width = rowWidth()})
      .padding(edge(Edge::bottom), getRelativeHeight(5))
      .testId("DeveloperModeView.token");
}

View title() {
  // The negative top padding pulls the title 12 scaled points up toward the card's top edge,
  // inside a one-line frame 63 scaled points high.
  return View(Text::verbatim(std::string(StringConstants::kLblDeveloperMode))
                  .font(Font::textStyle(TextStyle::caption))
                  .fontWeight(FontWeight::medium)
                  .foregroundColor(ColorConstants::Yellow900())
                  .font(Font::system(500)))
      .minimumScaleFactor(0.01)
      .lineLimit(1)
      .multilineTextAlignment(TextAlignment::center)
      .frame({.width = rowWidth(), .height = getRelativeHeight(63)})
      .padding(edge(Edge::top), getRelativeHeight(-12));
}
}  // namespace

std::string DeveloperModeView::masked(const std::string& secret) {
  // Empty input is returned unchanged.
  if (secret.empty()) return secret;
  // Counts code points from the end (continuation bytes are 10xxxxxx).
  size_t start = secret.size();
  size_t kept = 0;
  while (start > 0 && kept < visibleTail + 1) {
    --start;
    if ((static_cast<unsigned char>(secret[start]) & 0xC0) != 0x80) ++kept;
  }
  // If fewer than five were found, the secret has at most four characters and only the ellipsis is
  // returned, so "1234" becomes "…".
  if (kept <= visibleTail) return ellipsis;  // four characters or fewer: all of it would show
  // Tail steps past that fifth-from-last character and its continuation bytes to the start of the
  // last four characters: for "12345678", start is 3, tail is 4, and the result is "…5678".
  size_t tail = start + 1;
  while (tail < secret.size() && (static_cast<unsigned char>(secret[tail]) & 0xC0) == 0x80) ++tail;
  return ellipsis + secret.substr(tail);
}

View DeveloperModeView::body(Ctx& ctx) const {
  // Both settings come from host app storage; a stored environment string that does not parse
  // falls back to Sandbox.
  const bool isDeveloperMode = ctx.appStorage<bool>("isDeveloperMode", false).get();
  const auto storedEnvironment = ctx.appStorage<std::string>("appEnvironment", std::string(rawValue(Environment::Sandbox))).get();
  const Environment appEnvironment = fromRawValue<Environment>(storedEnvironment).value_or(Environment::Sandbox);
  // The factory runs once per identity, so a later change of appEnvironment updates the
  // Environment row but not the addresses printed below.
  auto start = ctx.stateObject<PanelStart>("start", [appEnvironment] {
    auto made = std::make_shared<PanelStart>();
    made->authServiceUrl = address(ServiceTypes::Authentication, appEnvironment);
    made->verificationServiceUrl = address(ServiceTypes::Verification, appEnvironment);
    made->currentVersion = platform::Services::current().device()->systemVersion;
    return made;
  });
  // The state object is created before this return, so it already exists while the card is hidden.
  if (!isDeveloperMode) return EmptyView();

  const auto device = platform::Services::current().device();
  std::vector<View> children;
  children.push_back(title());
  // A missing vendor identifier shows as an empty value.
  children.push_back(row(hostText("Device ID: %@", {device->identifierForVendor.value_or("")}), 5));
  children.push_back(row(hostText("Model: %@", {genericModel(*device) + "; iOS: " + start->currentVersion}), 5));
  // Both ids are cast to long long to match the %lld format.
  children.push_back(row(hostText("ClientId: %lld | ClientGroupId: %lld",
                                  {static_cast<long long>(AppConstants::clientId()),
                                   static_cast<long long>(AppConstants::clientGroupId())}),
                         5));
  // The account row appears only when the keychain returns a "verification" value.
  if (const auto account = start->keychain.value("verification")) {
    children.push_back(row(hostText("Account Number: %@", {masked(*account)}), 5).testId("DeveloperModeView.account"));
  }
  children.push_back(row(hostText("Environment: %@", {std::string(rawValue(appEnvironment))}), 10));
  // These prints run on every build while the card is shown, not once.
  platform::print("Auth Service: " + start->authServiceUrl);
  platform::print("Verification Service: " + start->verificationServiceUrl);
  children.push_back(tokenRow(start->keychain.value("FCMRegistrationToken")));

  const LinearGradient card{{{ColorConstants::Bluegray901(), 0}, {ColorConstants::Bluegray902(), 1}},
                            {0, 0},
                            {1, 1}};
  // A spacing of -5 overlaps neighbouring rows by 5 points; the gradient runs from top-leading to
  // bottom-trailing.
  return VStack({.alignment = Alignment::center(), .spacing = -5}, std::move(children))
      .frame({.width = cardWidth()})
      .background(RoundedCorners{20, 20, 20, 20}.view().fill(card))
      .padding(edge(Edge::bottom), 20)
      .testId("DeveloperModeView");
}

}  // namespace Quellora
