/*
 * Builds the tips grid as a header row and then two rows that pair the fixed tips in order. Each
 * cell is a localized label with a template kit icon tinted in the scheme's secondary colour,
 * styled by `style` and sized from `screenWidth`.
 */
#include "screens/face/FaceTipsGrid.h"

#include <algorithm>

#include "platform/Services.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"
#include "theme/ColorManager.h"
#include "theme/HexColor.h"
#include "quellora/SDKColorScheme.h"

namespace Quellora {
using namespace platform::ui;

namespace {
// One tip: the localization key of its text, also used as the cell's test id, and the kit asset
// name of its icon.
struct Tip {
  const char* textKey;
  const char* icon;
};
constexpr Tip kTips[] = {{"tip_no_glasses", "no_glasses_icon"},
                         {"tip_no_hat", "no_hat_icon"},
                         {"tip_no_mask", "no_mask_icon"},
                         {"tip_good_lighting", "good_light_icon"}};
}  // namespace

View FaceTipsGrid::body(Ctx& ctx) const {
  const auto scheme = ColorManager::shared().getCurrentScheme();
  const auto kit = platform::Services::current().kitBundle();
  // Tip texts are looked up in the kit's "Localizable" table in the locale taken from the view
  // environment.
  const std::string language = ctx[env::locale];
  // For example, a width of 375 gives 168.75, while 430 gives 193.5 and is capped to 180.
  const double cellWidth = std::min(screenWidth * 0.45, 180.0);

  auto cell = [&](const Tip& tip) {
    View label = Label(kit->localizedString(tip.textKey, "Localizable", language),
                       View(Image::kitAsset(tip.icon).renderingMode(ImageRenderingMode::template_))
                           .foregroundColor(scheme.secondaryColor()));
    // Intro cells fix the width but let the height grow with up to three lines of text. Retry
    // cells are held at 50 pt high.
    if (style == Style::intro) {
      return label.font(Font::system(14))
          .multilineTextAlignment(TextAlignment::leading)
          .lineLimit(3)
          .fixedSize(false, true)
          .foregroundColor(scheme.onBackgroundColor())
          .padding(8)
          .frame({.width = cellWidth, .alignment = Alignment::leading()})
          .testId(tip.textKey);
    }
    return label.font(Font::system(16))
        .lineLimit(2)
        .multilineTextAlignment(TextAlignment::leading)
        .foregroundColor(scheme.onBackgroundColor())
        .padding(8)
        .frame({.width = cellWidth, .height = 50, .alignment = Alignment::leading()})
        .testId(tip.textKey);
  };
  auto tipRow = [&](const Tip& first, const Tip& second) {
    // The border is stroked around the whole row, so both cells of a pair share one outline.
    return GridRow({cell(first), cell(second)})
        .overlay(Rectangle().strokeBorder(colorFromHex(borderColor, 1.0), {.lineWidth = borderWidth}));
  };
  View header = Text(LocalizedKey{headerKey})
                    .font(Font::system(14, FontWeight::semibold))
                    .foregroundColor(scheme.onBackgroundColor().opacity(0.8))
                    .padding(edge(Edge::top), 10)
                    .padding(edge(Edge::bottom), 6)
                    .testId("tipsHeader");
  // Zero spacing lets the outlines of the two tip rows touch.
  return Grid({.alignment = Alignment::topLeading(), .horizontalSpacing = 0, .verticalSpacing = 0},
              {GridRow({header}), tipRow(kTips[0], kTips[1]), tipRow(kTips[2], kTips[3])})
      .testId("FaceTipsGrid");
}

}  // namespace Quellora
