/*
 * Implements the frame shared by the face info screens and the title and subtitle styles those
 * screens put in its column. body reads the geometry, asks the content callback for the column's
 * items, and places them between two spacers under FaceScreenTopBar, so the column is vertically
 * centred below the bar.
 */
#include "screens/face/FaceInfoScreen.h"

#include <algorithm>
#include <limits>

#include "platform/ui/Text.h"
#include "screens/face/FaceScreenTopBar.h"
#include "theme/ColorManager.h"
#include "quellora/SDKColorScheme.h"

namespace Quellora {
using namespace platform::ui;

View FaceInfoScreen::body(Ctx&) const {
  // content is called without a check on every geometry pass, so it must hold a function; an empty
  // std::function throws when called.
  return NavigationStack(GeometryReader([onBack = onBack, spacing = spacing, content = content](const GeometryProxy& g) {
           const double width = g.size.width;
           // The cap keeps the column readable on wide screens: a 375-point width gives 337.5,
           // while a 500-point width is held to 400.
           View column = VStack({.spacing = spacing}, content(g))
                             .frame(FlexibleFrame{.maxWidth = std::min(width * 0.9, 400.0)})
                             .testId("faceScreenColumn");
           return VStack({.spacing = 0}, {FaceScreenTopBar{onBack, g.safeAreaInsets.top}, Spacer(), column, Spacer()})
               .frame({.width = width, .height = g.size.height})
               .background(View(ColorManager::shared().getGradient()).ignoresSafeArea());
         }))
      .navigationBarHidden(true)
      .ignoresSafeArea();
}

// Titles use 22-point bold in the scheme's secondary colour, wrap to two lines and shrink to 70%
// before truncating.
View faceScreenTitle(const std::string& key) {
  return Text(LocalizedKey{key})
      .font(Font::system(22, FontWeight::bold))
      .foregroundColor(ColorManager::shared().getCurrentScheme().secondaryColor())
      .multilineTextAlignment(TextAlignment::center)
      .minimumScaleFactor(0.7)
      .lineLimit(2)
      .frame(FlexibleFrame{.maxWidth = std::numeric_limits<double>::infinity()})  // centred across the column
      .padding(horizontalEdges, 20)
      .testId("faceScreenTitle");
}

// The caller chooses the line limit: the intro passes 2 and the retry screen passes 3.
View faceScreenSubtitle(const std::string& key, int lineLimit) {
  return Text(LocalizedKey{key})
      .font(Font::system(16, FontWeight::medium))
      .foregroundColor(ColorManager::shared().getCurrentScheme().onBackgroundColor().opacity(0.7))
      .multilineTextAlignment(TextAlignment::center)
      .minimumScaleFactor(0.7)
      .lineLimit(lineLimit)
      .frame(FlexibleFrame{.maxWidth = std::numeric_limits<double>::infinity()})
      .padding(horizontalEdges, 20)
      .testId("faceScreenSubtitle");
}

}  // namespace Quellora
