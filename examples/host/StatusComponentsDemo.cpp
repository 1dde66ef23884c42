/*
 * Builds the status-component gallery. statusComponentEntries first installs fresh in-memory user
 * defaults, file locations under `home` and a cleared keychain, then seeds that keychain and the
 * app constants with demo values. It returns entries whose `prepare` lambdas set the demo and
 * developer flags just before each view is drawn. Every view sits on the same dark backdrop from
 * onDark, and the four progress entries share one builder that derives each caption from the
 * entry's name. The installs must happen before any entry is prepared, because `prepare` and the
 * views use whatever the shared services hold at that moment.
 */
#include "StatusComponentsDemo.h"

#include "components/DeveloperModeView.h"
#include "components/ProgressIndicators.h"
#include "components/VersionView.h"
#include "platform/Services.h"
#include "platform/foundation/FileLocations.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Views.h"
#include "quellora/AppConstants.h"
#include "service/KeychainHelper.h"

namespace QuelloraHost {

using namespace Quellora;
using namespace Quellora::platform::ui;

namespace {
// Puts the content over a dark fill that ignores the safe area, so the fill covers the whole
// screen behind the content.
View onDark(View content) {
  return ZStack({View(Color::rgb(0.12, 0.14, 0.18)).ignoresSafeArea(), std::move(content)});
}

// Writes to whatever user defaults the shared services hold when called, so it reaches the
// in-memory defaults only after statusComponentEntries has installed them.
void setFlags(bool demo, bool developer) {
  auto defaults = platform::Services::current().userDefaults();
  defaults->set("isDemoMode", demo);
  defaults->set("isDeveloperMode", developer);
}

GalleryEntry progress(double fraction, const std::string& name) {
  const LinearGradient ring{{{Color::rgb(0.26, 0.52, 0.96), 0}, {Color::rgb(0.55, 0.27, 0.93), 1}}, {0, 0}, {1, 1}};
  View both = VStack({.spacing = 40},
                     {View(CircularProgress{fraction, 36, Color::white(), Color::black(), Color::gray(), ring, 14})
                          .frame({.width = 180, .height = 180}),
                      View(LinearProgress(fraction, Color::gray(), ring)).frame({.width = 300, .height = 20})});
  // The caption is the text after the first '-': for "progress-0.29", find returns 8, substr(9)
  // gives "0.29" and the caption is "Progress at 0.29". A name without '-' makes npos + 1 wrap to
  // 0, so the whole name would be used. The empty `prepare` leaves the flags as the previous entry
  // set them.
  return {name, "Progress at " + name.substr(name.find('-') + 1), [] {}, onDark(both)};
}
}  // namespace

std::vector<GalleryEntry> statusComponentEntries(const std::filesystem::path& home) {
  auto& services = platform::Services::current();
  services.setUserDefaults(std::make_shared<platform::UserDefaults>());
  services.setFiles(std::make_shared<const platform::FileLocations>(home));
  services.setKeychain(nullptr);  // made again under `home`
  // Stores the demo member id and push token under the legacy keychain service; the panel's
  // caption states that both are shown masked.
  const KeychainHelper legacy{std::string(KeychainHelper::legacyService)};
  legacy.set(std::string("MBR-2024-0042917"), "verification");
  legacy.set(std::string("cXVlbGxvcmEtZGVtby1wdXNoLXRva2Vu:APA91bDemo7f3k"), "FCMRegistrationToken");
  AppConstants::setClientId(1042);
  AppConstants::setClientGroupId(7);
  services.userDefaults()->set("appEnvironment", "sandbox-env");

  std::vector<GalleryEntry> entries;
  // The developer panel is drawn with developer mode on and demo mode off.
  entries.push_back({"developer-panel", "Developer panel (demo values; member id and token masked)",
                     [] { setFlags(false, true); }, onDark(View(DeveloperModeView{}))});
  // Each row pairs one combination of the two flags with a file name and caption; all four rows
  // draw the same VersionView, so only `prepare` tells them apart.
  const struct {
    bool demo;
    bool developer;
    const char* name;
    const char* caption;
  } forms[] = {{false, false, "version-plain", "Version label"},
               {true, false, "version-demo", "Version label, demo mode"},
               {false, true, "version-developer", "Version label, developer mode"},
               {true, true, "version-both", "Version label, demo and developer mode"}};
  for (const auto& form : forms) {
    // The lambda copies plain bools because it is called after this function returns, when `form`
    // and the `forms` array no longer exist.
    const bool demo = form.demo;
    const bool developer = form.developer;
    entries.push_back({form.name, form.caption, [demo, developer] { setFlags(demo, developer); },
                       onDark(View(VersionView{}).frame({.height = 40}))});
  }
  // Four fractions from empty to full; each name carries the fraction that its caption shows.
  entries.push_back(progress(0, "progress-0"));
  entries.push_back(progress(0.29, "progress-0.29"));
  entries.push_back(progress(0.5, "progress-0.5"));
  entries.push_back(progress(1, "progress-1"));
  return entries;
}

}  // namespace QuelloraHost
