/*
 * Builds the top bar from the current colour scheme: a plain back button whose label depends on
 * the title, then either the title centred between two spacers or one trailing spacer. A one-point
 * divider is drawn behind the bar so that it lies along its bottom edge. Heights and paddings are
 * scaled through the relative-size helpers, and the whole bar is padded 16 scaled points below.
 */
#include "components/CustomBackButtonView.h"

#include "components/RelativeSize.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"
#include "theme/ColorManager.h"
#include "theme/FontScheme.h"
#include "quellora/SDKColorScheme.h"

namespace Quellora {
using namespace platform::ui;

View CustomBackButtonView::body(Ctx&) const {
  const auto scheme = ColorManager::shared().getCurrentScheme();
  std::vector<View> backLabel{View(Image::kitAsset("back_button_icon").renderingMode(ImageRenderingMode::template_))
                                  .foregroundColor(scheme.secondaryColor())};
  // The localized word is added only when navTitle is absent; an empty title also suppresses the
  // word but shows no title text, so the bar then holds the icon alone.
  if (!navTitle) {
    backLabel.push_back(View(Text(LocalizedKey{"back_button"}))
                            .font(FontScheme::kLatoMedium(getRelativeHeight(16)))
                            .foregroundColor(scheme.secondaryColor()));
  }
  View back = Button(HStack({.spacing = 6}, std::move(backLabel)), action)
                  .buttonStyle(ButtonStyle::plain)
                  .testId("backButton");
  std::vector<View> row{back};
  // Spacers on both sides centre the title in the space right of the back button; the title stays
  // on one line, shrinking to 70 % before it is cut.
  if (navTitle && !navTitle->empty()) {
    row.push_back(Spacer());
    row.push_back(Text::verbatim(*navTitle)
                      .font(FontScheme::kLatoBold(getRelativeHeight(18)))
                      .foregroundColor(scheme.onBackgroundColor())
                      .lineLimit(1)
                      .minimumScaleFactor(0.7));
    row.push_back(Spacer());
  } else {
    row.push_back(Spacer());
  }
  // A spacer above a 1-point rectangle pushes the line to the bottom of whatever frame the
  // background takes.
  View divider = VStack({Spacer(), View(Rectangle().fill(scheme.onBackgroundColor().opacity(0.1))).frame({.height = 1})});
  return VStack({.spacing = 0},
                {HStack({.spacing = 12}, std::move(row))
                     .padding(horizontalEdges, viewRelativeWidth(20))
                     .padding(edge(Edge::top), getRelativeHeight(8))
                     .frame({.height = getRelativeHeight(50)})})
      .padding(edge(Edge::bottom), getRelativeHeight(16))
      .background(divider)
      .testId("CustomBackButtonView");
}

}  // namespace Quellora
