// What a host includes for customisation, and nothing of the drawing libraries:
// the aliases below would clash with Cairo's or Pango's own declarations.
#include "quellora/LocalizationKeys.h"
#include "quellora/LocalizationManager.h"
#include "quellora/SDKConfiguration.h"
#include "quellora/SDKLocalizedText.h"
#include "quellora/ThemeManager.h"
#include "quellora/ThemeRecords.h"

using cairo_t = int;
using cairo_surface_t = int;
using PangoLayout = int;
using PangoFontDescription = int;

#include <gtest/gtest.h>

namespace {

TEST(PublicHeaders, OfferTheHostEntryPointsWithoutDrawingLibraries) {
  const cairo_t notCairo = 0;
  EXPECT_EQ(notCairo, 0);
  const Quellora::SDKConfiguration configuration = Quellora::SDKConfiguration::development("key");
  EXPECT_TRUE(configuration.isValid());
  EXPECT_TRUE(Quellora::LocalizationKeys::isValidKey("welcome_title"));
}

}  // namespace
