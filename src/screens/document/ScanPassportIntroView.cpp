/*
 * Builds the intro page shown before a passport is captured. Everything is laid out inside a
 * GeometryReader, so the tip width, the header's top padding, and the animation's and column's
 * limits follow the proxy's size and safe-area insets. The tips grid has three bordered tips and
 * an invisible filler cell that completes the second row. Each time the page appears it resets
 * PhotoID::shared().
 */
#include "screens/document/ScanPassportIntroView.h"

#include <algorithm>

#include "components/AnimatedGIFOverlay.h"
#include "components/GoNextButtonView.h"
#include "documents/PhotoID.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"
#include "screens/document/DocumentScreenParts.h"
#include "theme/ColorManager.h"
#include "quellora/SDKColorScheme.h"

namespace Quellora {
using namespace platform::ui;
namespace parts = documentscreen;

namespace {
// All cells share one width, so the two grid columns line up; the text may shrink to 70% and wrap
// to three lines.
View tipLabel(const std::string& title, View icon, const SDKColorScheme& scheme, double width) {
  return Label(title, std::move(icon))
      .font(Font::system(13))
      .multilineTextAlignment(TextAlignment::leading)
      .minimumScaleFactor(0.7)
      .lineLimit(3)
      .fixedSize(false, true)
      .foregroundColor(scheme.onBackgroundColor())
      .padding(8)
      .frame({.width = width, .alignment = Alignment::leading()});
}

// The key is used both to look up the text and as the cell's test id.
View tipCell(const char* key, const char* icon, const SDKColorScheme& scheme, double width) {
  return parts::tipBorder(tipLabel(parts::kitString(key),
                                   View(Image::kitAsset(icon).renderingMode(ImageRenderingMode::template_))
                                       .foregroundColor(scheme.secondaryColor()),
                                   scheme, width)
                              .testId(key));
}
}  // namespace

View ScanPassportIntroView::body(Ctx&) const {
  const auto scheme = ColorManager::shared().getCurrentScheme();
  const auto next = onComplete;
  const auto back = onBack;
  View content = GeometryReader([scheme, next, back](const GeometryProxy& proxy) {
    const double width = proxy.size.width, height = proxy.size.height;
    // The width is capped at 180: a width of 375 gives 168.75, while 430 or more gives 180.
    const double cellWidth = std::min(width * 0.45, 180.0);
    View header = HStack({Button(parts::chevron(scheme), [back] {
                            if (back) back();
                          }).testId("backButton"),
                          Spacer()})
                      .padding(horizontalEdges, 20)
                      .padding(edge(Edge::top), std::max(proxy.safeAreaInsets.top + 16, 60.0))
                      .padding(edge(Edge::bottom), 12);
    // The filler is an empty tip with a clear 23.5-point circle icon, so it has the height and
    // border of the other cells.
    View filler = parts::tipBorder(tipLabel("",
                                            View(Image::symbol("circle").resizable())
                                                .frame({.width = 23.5, .height = 23.5})
                                                .foregroundColor(Color::clear()),
                                            scheme, cellWidth));
    View tips = Grid({.alignment = Alignment::topLeading(), .horizontalSpacing = 0, .verticalSpacing = 0},
                     {GridRow({View(Text(LocalizedKey{"tips_header"}))
                                   .font(Font::system(14, FontWeight::semibold))
                                   .foregroundColor(scheme.onBackgroundColor().opacity(0.8))
                                   .padding(edge(Edge::top), 10)
                                   .padding(edge(Edge::bottom), 6)
                                   .testId("tipsHeader")
                                   .gridCellColumns(2)}),
                      GridRow({tipCell("tip_focus_mrz", "focus_icon", scheme, cellWidth),
                               tipCell("tip_lay_flat", "lay_flat_icon", scheme, cellWidth)}),
                      GridRow({tipCell("tip_good_lighting", "good_light_icon", scheme, cellWidth), filler})})
                    .testId("tipsGrid");
    // The art is decoded as the screen is made, so its first frame shows it.
    View column = VStack({.spacing = 12},
                         {View(AnimatedGIFOverlay{.gifName = "passport_animation", .decodedBeforeShown = true})
                              .aspectRatio()
                              .frame(FlexibleFrame{.maxWidth = std::min(width * 0.9, 350.0), .maxHeight = std::min(height * 0.25, 250.0)})
                              .testId("introAnimation"),
                          View(Text(LocalizedKey{"passport_intro_viewTitle"}))
                              .font(Font::system(22, FontWeight::bold))
                              .foregroundColor(scheme.secondaryColor())
                              .multilineTextAlignment(TextAlignment::center)
                              .lineLimit(2)
                              .minimumScaleFactor(0.8)
                              .padding(horizontalEdges, 20)
                              .padding(edge(Edge::top), 8),
                          View(Text(LocalizedKey{"passport_intro_viewText"}))
                              .font(Font::system(16))
                              .foregroundColor(scheme.onBackgroundColor())
                              .multilineTextAlignment(TextAlignment::center)
                              .lineLimit(3)
                              .minimumScaleFactor(0.8)
                              .padding(horizontalEdges, 20)
                              .padding(edge(Edge::top), 4),
                          tips.padding(edge(Edge::top), 8),
                          View(GoNextButtonView{.buttonLabel = parts::kitString("passport_intro_nextButtonLabel"),
                                                .topPadding = 16,
                                                .action = [next] {
                                                  if (next) next();
                                                }})})
                      .frame(FlexibleFrame{.maxWidth = std::min(width * 0.9, 400.0)})
                      .testId("passportIntroContent");
    return VStack({.spacing = 0}, {header, Spacer(), column, Spacer()})
        .frame(parts::screenFrame())
        .background(parts::gradientBackdrop());
  });
  // The reset runs on every appearance; this page resets PhotoID::shared(), not
  // Passport::shared().
  return NavigationStack(content.onAppear([] { PhotoID::shared().reset(); })).ignoresSafeArea();
}

}  // namespace Quellora
