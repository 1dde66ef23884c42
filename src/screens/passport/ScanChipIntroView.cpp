/*
 * Lays out the screen shown before the chip read inside a geometry reader: a header with the back
 * control, then centred content of the scan animation, a title, a text, a tips grid and a continue
 * button, over the theme gradient. Widths come from the reader's width and are capped by fixed
 * maxima, while the whole stack is framed to the device's screen size. Both buttons only call the
 * stored callbacks, and do nothing when a callback is empty.
 */
#include "screens/passport/ScanChipIntroView.h"

#include <algorithm>

#include "components/GoNextButtonView.h"
#include "platform/Services.h"
#include "platform/device/DeviceInfo.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"
#include "screens/passport/ChipScreenParts.h"
#include "theme/ColorManager.h"
#include "theme/HexColor.h"
#include "quellora/SDKColorScheme.h"

namespace Quellora {
using namespace platform::ui;

namespace {

// Looks the key up in the kit bundle's strings, for texts that are handed on as plain strings.
std::string kitText(const std::string& key) { return platform::Services::current().kitBundle()->localizedString(key); }

// Tip cell look: 13-point text of up to three lines that may grow in height but not width, 8
// points of padding, and a fixed width with leading alignment.
View cellFrame(View cell, double width) {
  return cell.font(Font::system(13))
      .lineLimit(3)
      .fixedSize(false, true)
      .padding(8)
      .frame(FrameSize{.width = width, .alignment = Alignment::leading()});
}

View tipCell(const std::string& key, const std::string& icon, const SDKColorScheme& scheme, double width) {
  View label = Label(kitText(key), View(Image::kitAsset(icon).renderingMode(ImageRenderingMode::template_))
                                       .foregroundColor(scheme.secondaryColor()));
  return cellFrame(label.multilineTextAlignment(TextAlignment::leading).foregroundColor(scheme.onBackgroundColor()), width)
      .testId(key);
}

// Fills the grid's fourth slot with a clear circle and an empty title, so that the last row still
// has two cells of the same width.
View placeholderCell(double width) {
  View circle = View(Image::symbol("circle").resizable()).frame({.width = 23.5, .height = 23.5}).foregroundColor(Color::clear());
  return cellFrame(Label("", circle), width);
}

View tipsTable(const SDKColorScheme& scheme, double w) {
  // Each cell is 45% of the width, up to 180 points: a 320-point width gives 144, and a 400-point
  // width gives 180.
  const double cellWidth = std::min(0.45 * w, 180.0);
  const View border = View(Rectangle().strokeBorder(colorFromHex(0xA0CAFF), StrokeStyle{.lineWidth = 0.4}));
  View heading = Text(LocalizedKey{"tips_header"})
                     .font(Font::system(14, FontWeight::semibold))
                     .foregroundColor(scheme.onBackgroundColor().opacity(0.8))
                     .padding(edge(Edge::top), 10)
                     .padding(edge(Edge::bottom), 0);
  return Grid({.alignment = Alignment::topLeading(), .horizontalSpacing = 0, .verticalSpacing = 0},
              {GridRow({heading}),
               GridRow({tipCell("tip_lay_flat", "lay_flat_icon", scheme, cellWidth),
                        tipCell("tip_move_slow", "focus_icon", scheme, cellWidth)})
                   .overlay(border),
               GridRow({tipCell("tip_good_lighting", "good_light_icon", scheme, cellWidth), placeholderCell(cellWidth)})
                   .overlay(border)})
      .testId("chipTips");
}

// Builds the page from the proxy. Its width sizes the content, and its top safe-area inset sets
// the header's top padding.
View page(const ScanChipIntroView& view, const GeometryProxy& proxy) {
  const auto scheme = ColorManager::shared().getCurrentScheme();
  const auto screen = platform::Services::current().device()->screenSize;
  const double w = proxy.size.width;
  View header = HStack({chipBackControl(view.onBack, scheme), Spacer()})
                    .padding(horizontalEdges, 20)
                    .padding(edge(Edge::top), chipHeaderTopPadding(proxy.safeAreaInsets.top))
                    .padding(edge(Edge::bottom), 12);
  View title = Text(LocalizedKey{"chip_scan_intro_title"})
                   .font(Font::system(22, FontWeight::bold))
                   .foregroundColor(scheme.secondaryColor())
                   .multilineTextAlignment(TextAlignment::center)
                   .minimumScaleFactor(0.8)
                   .lineLimit(2)
                   .padding(horizontalEdges, 20)
                   .padding(edge(Edge::top), 40);
  View text = Text(LocalizedKey{"chip_scan_intro_text"})
                  .font(Font::system(16))
                  .foregroundColor(scheme.onBackgroundColor())
                  .multilineTextAlignment(TextAlignment::center)
                  .minimumScaleFactor(0.8)
                  .lineLimit(3)
                  .padding(horizontalEdges, 20)
                  .padding(edge(Edge::top), 0);
  View button = GoNextButtonView{.buttonLabel = kitText("chip_scan_intro_button"),
                                 .isDisabled = false,
                                 .topPadding = 16,
                                 .isSecondary = false,
                                 .action = [onComplete = view.onComplete] {
                                   if (onComplete) onComplete();
                                 }};
  // The animation is at most 40% of the width (capped at 150) and at most 150 tall, and is drawn
  // above its neighbours. The column is at most 90% of the width, up to 400. Example: a 375-point
  // width gives 150 and 337.5.
  View content =
      VStack(StackOptions{.spacing = 20},
             {scanAnimation().zIndex(1).aspectRatio(std::nullopt, false).frame(
                  FlexibleFrame{.maxWidth = std::min(0.4 * w, 150.0), .maxHeight = 150}),
              title, text, tipsTable(scheme, w).padding(edge(Edge::top), 8), button})
          .frame(FlexibleFrame{.maxWidth = std::min(0.9 * w, 400.0)});
  // Spacers above and below centre the content under the header. The frame uses the device's
  // screen size, not the proxy's, and the gradient ignores safe areas so that it reaches the
  // edges.
  return VStack(StackOptions{.spacing = 0}, {header, Spacer(), content, Spacer()})
      .frame({.width = screen.width, .height = screen.height})
      .background(View(ColorManager::shared().getGradient()).ignoresSafeArea());
}

}  // namespace

View ScanChipIntroView::body(Ctx&) const {
  // The reader's closure holds a copy of the view, so the page keeps the callbacks as they were
  // when body ran. The header's padding makes up for the ignored top inset.
  return NavigationStack(GeometryReader([view = *this](const GeometryProxy& proxy) { return page(view, proxy); }))
      .navigationBarHidden(true)
      .ignoresSafeArea()
      .testId("ScanChipIntroView");
}

}  // namespace Quellora
