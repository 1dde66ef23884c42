/*
 * Builds the two intro pages shown before a state ID's front and back are captured, from one
 * layout. IntroPage holds what differs between the pages (animation, its maximum height, text
 * keys, title padding, text scaling and an optional minimum text height), and introBody lays out
 * the header, animation, texts, a two-by-two tips grid and the next button in a scroll view over
 * the gradient backdrop. Only the front page resets Passport::shared() when it appears.
 */
#include "screens/document/ScanIDIntroView.h"

#include <limits>
#include <optional>
#include <string>

#include "components/AnimatedGIFOverlay.h"
#include "components/GoNextButtonView.h"
#include "components/RelativeSize.h"
#include "documents/Passport.h"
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
// What the front and back intro pages do differently.
struct IntroPage {
  // The page is filled positionally in each body, so the order of these fields has to match the
  // initialisers there.
  const char* animation;
  double animationMaxHeight;
  const char* titleKey;
  double titlePadding;
  const char* textKey;
  double textMinimumScale;
  // When empty, the text frame gets no minimum height and takes only what its text needs.
  std::optional<double> textMinHeight;
  const char* nextKey;
};

// Each tip is at most three lines and at most 180 relative points wide, and it grows vertically
// instead of being cut off; its key also serves as the test id.
View tipCell(const char* key, const char* icon, const SDKColorScheme& scheme) {
  return Label(parts::kitString(key),
               View(Image::kitAsset(icon).renderingMode(ImageRenderingMode::template_)).foregroundColor(scheme.secondaryColor()))
      .lineLimit(3)
      .fixedSize(false, true)
      .font(Font::system(14))
      .foregroundColor(scheme.onBackgroundColor())
      .padding(8)
      .frame(FlexibleFrame{.maxWidth = viewRelativeWidth(180), .alignment = Alignment::leading()})
      .testId(key);
}

View introBody(const IntroPage& page, const std::function<void()>& onComplete, const std::function<void()>& onBack) {
  const auto scheme = ColorManager::shared().getCurrentScheme();
  // The leading padding (45) is larger than the trailing one (20), which moves the back button in
  // from the edge.
  View header = HStack({parts::backButton(scheme, onBack), Spacer()})
                    .padding(edge(Edge::leading), viewRelativeWidth(45))
                    .padding(edge(Edge::trailing), viewRelativeWidth(20))
                    .padding(edge(Edge::top), getRelativeHeight(50))
                    .padding(edge(Edge::bottom), getRelativeHeight(24));
  // The header row spans both columns above two rows of two bordered tips, with no spacing between
  // the cells.
  View tips = Grid({.alignment = Alignment::top(), .horizontalSpacing = 0, .verticalSpacing = 0},
                   {GridRow({View(Text(LocalizedKey{"tip_headerlabel"}))
                                 .font(Font::textStyle(TextStyle::caption))
                                 .foregroundColor(scheme.onBackgroundColor().opacity(0.8))
                                 .padding(edge(Edge::top), 10)
                                 .padding(edge(Edge::bottom), 6)
                                 .testId("tipsHeader")
                                 .gridCellColumns(2)}),
                    GridRow({parts::tipBorder(tipCell("tip_noGlare", "no_glare_icon", scheme)),
                             parts::tipBorder(tipCell("tip_layFlat", "lay_flat_icon", scheme))}),
                    GridRow({parts::tipBorder(tipCell("tip_goodLight", "good_light_icon", scheme)),
                             parts::tipBorder(tipCell("tip_focus", "focus_icon", scheme))})})
                  .frame(FlexibleFrame{.maxWidth = viewRelativeWidth(360)})
                  .testId("tipsGrid");
  FlexibleFrame textFrame{.maxWidth = viewRelativeWidth(340)};
  // Only the front page sets this, at 80 relative points; the back page leaves the text frame
  // unbounded below.
  if (page.textMinHeight) textFrame.minHeight = *page.textMinHeight;
  // onComplete is copied so the button's action keeps its own copy; an empty one makes the button
  // do nothing.
  const auto next = onComplete;
  // The art is decoded as the screen is made, so its first frame shows it.
  View column = VStack({.spacing = 0},
                       {View(AnimatedGIFOverlay{.gifName = page.animation, .decodedBeforeShown = true})
                            .aspectRatio()
                            .frame(FlexibleFrame{.maxHeight = page.animationMaxHeight})
                            .zIndex(1)
                            .padding(edge(Edge::bottom), getRelativeHeight(12))
                            .testId("introAnimation"),
                        View(Text(LocalizedKey{page.titleKey}))
                            .font(Font::textStyle(TextStyle::title))
                            .foregroundColor(scheme.secondaryColor())
                            .multilineTextAlignment(TextAlignment::center)
                            .frame(FlexibleFrame{.maxWidth = viewRelativeWidth(340)})
                            .padding(horizontalEdges, page.titlePadding),
                        View(Text(LocalizedKey{page.textKey}))
                            .font(Font::textStyle(TextStyle::title3))
                            .foregroundColor(scheme.onBackgroundColor())
                            .multilineTextAlignment(TextAlignment::center)
                            .minimumScaleFactor(page.textMinimumScale)
                            .frame(textFrame)
                            .padding(horizontalEdges, 5)
                            .testId("introText"),
                        tips,
                        View(GoNextButtonView{.buttonLabel = parts::kitString(page.nextKey), .action = [next] {
                               if (next) next();
                             }}).padding(edge(Edge::top), getRelativeHeight(20))})
                    .frame(FlexibleFrame{.maxWidth = std::numeric_limits<double>::infinity()})
                    .padding(verticalEdges, 20);
  // The column is scrolled beneath a fixed header, so on short screens the button can still be
  // reached.
  return ZStack({parts::gradientBackdrop(), VStack({.spacing = 0}, {header, ScrollView(column)})});
}
}  // namespace

View ScanIDIntroView::body(Ctx&) const {
  // The front page uses relative sizes, a 10-point title padding and text that may shrink to 10%.
  const IntroPage page{"stateid_animation", getRelativeHeight(200), "document_intro_viewTitle", 10,
                       "document_intro_viewText", 0.1, getRelativeHeight(80), "document_intro_nextButtonLabel"};
  return NavigationStack(introBody(page, onComplete, onBack).onAppear([] { Passport::shared().reset(); }));
}

View ScanIDBackIntroView::body(Ctx&) const {
  // The back page uses a fixed 250-point maximum height for its animation, an 8-point title
  // padding, text that may shrink to 1%, and no minimum text height.
  const IntroPage page{"scan-doc-back", 250, "document_back_viewTitle", 8,
                       "document_back_viewText", 0.01, std::nullopt, "document_back_nextButtonLabel"};
  return NavigationStack(introBody(page, onComplete, onBack));
}

}  // namespace Quellora
