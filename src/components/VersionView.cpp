/*
 * Builds the version line. It combines app-stored demo and developer flags, the host bundle's
 * localized version label and the kit's version and build string through a host localized key.
 */
#include "components/VersionView.h"

#include "platform/Services.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/Text.h"
#include "sdk/Utilities.h"

namespace Quellora {
using namespace platform::ui;

View VersionView::body(Ctx& ctx) const {
  // Both flags read false when nothing is stored.
  const bool isDemoMode = ctx.appStorage<bool>("isDemoMode", false).get();
  const bool isDeveloperMode = ctx.appStorage<bool>("isDeveloperMode", false).get();
  const std::string label =
      platform::Services::current().mainBundle()->localizedString("versionLabel", "Localizable", ctx[env::locale]);
  const std::string demoMark = isDemoMode ? " D" : "";
  const std::string developerMark = isDeveloperMode ? std::string(" |  ") + "Developer Mode" : "";
  // The label, the version, the demo mark and the developer mark fill the four placeholders in
  // order. Without either mode, the line ends in a space.
  return View(Text(LocalizedKey{"%@: %@%@ %@",
                                BundleKind::host,
                                "Localizable",
                                {label, Utilities::versionAndBuildNumber(), demoMark, developerMark}})
                  .font(Font::textStyle(TextStyle::caption))
                  .foregroundColor(Color::white())
                  .font(Font::system(500)))
      .minimumScaleFactor(0.01)
      .testId("VersionView");
}

}  // namespace Quellora
