/*
 * Builds the document-type chooser: a header with the back button and navigation title, a prompt,
 * two tappable cards for a state ID and a passport, and a privacy note with a lock icon. cardView
 * builds each card from a small Card record, so both share one layout and differ only in icon,
 * icon size, text keys and the document type they pass to onSelect. Every time the screen appears,
 * printDiagnostics logs the bundle path, the colour scheme, and whether the images and strings the
 * screen uses resolve. The callbacks are copied into the closures by value.
 */
#include "screens/document/SelectDocumentTypeView.h"

#include <algorithm>

#include "components/RelativeSize.h"
#include "platform/Services.h"
#include "platform/foundation/AssetCatalog.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Console.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"
#include "screens/document/DocumentScreenParts.h"
#include "theme/ColorManager.h"
#include "theme/FontScheme.h"
#include "quellora/SDKColorScheme.h"

namespace Quellora {
using namespace platform::ui;
using DocumentType = QuelloraVerificationView::DocumentType;
namespace parts = documentscreen;

namespace {
// This prefix goes on every diagnostics line, so the block can be found in the console output.
constexpr const char* kTag = "[SelectDocumentTypeView] ";

// Each card gives its own icon size because the two icons differ in shape: the state ID icon is 50
// x 35 relative units and the passport icon is 35 x 50.
struct Card {
  const char* icon;
  double iconWidth, iconHeight;
  const char* labelKey;
  const char* textKey;
  DocumentType type;
};

// Builds the row of icon, text column and arrow, then wraps it in a Button that passes the card's
// type to onSelect if one is set. The icon is drawn as a template in the secondary colour. The
// label keeps one line and may shrink to 80%, while the text may wrap to two lines and shrink to
// 50%.
View cardView(const Card& card, const SDKColorScheme& scheme, const std::function<void(DocumentType)>& onSelect) {
  View row = HStack({Image::kitAsset(card.icon).resizable().renderingMode(ImageRenderingMode::template_)
                         .foregroundColor(scheme.secondaryColor())
                         .frame({.width = card.iconWidth, .height = card.iconHeight})
                         .padding(20),
                     VStack({.alignment = Alignment::leading()},
                            {View(Text(LocalizedKey{card.labelKey}))
                                 .font(Font::system(22, FontWeight::bold))
                                 .foregroundColor(scheme.secondaryColor())
                                 .multilineTextAlignment(TextAlignment::leading)
                                 .minimumScaleFactor(0.8)
                                 .lineLimit(1)
                                 .frame({.width = viewRelativeWidth(200), .alignment = Alignment::leading()})
                                 .padding(5),
                             View(Text(LocalizedKey{card.textKey}))
                                 .font(Font::system(18))
                                 .foregroundColor(scheme.onBackgroundColor())
                                 .multilineTextAlignment(TextAlignment::leading)
                                 .minimumScaleFactor(0.5)
                                 .lineLimit(2)
                                 .frame({.width = viewRelativeWidth(200), .alignment = Alignment::leading()})
                                 .padding(5)})
                         .frame(FlexibleFrame{.alignment = Alignment::leading()})
                         .padding(edge(Edge::bottom), 5),
                     View(Image::kitAsset("document_right_arrow")).padding()})
                 .frame(FlexibleFrame{.alignment = Alignment::leading()});
  // The type is copied out because card refers to an entry in an array local to the layout
  // closure, and the button's action may run after that array is gone.
  const DocumentType type = card.type;
  return Button(row,
                [onSelect, type] {
                  if (onSelect) onSelect(type);
                })
      .testId(type == DocumentType::photoID ? "stateIdCard" : "passportCard")
      .frame({.width = viewRelativeWidth(340)})
      .padding()
      .overlay(View(RoundedRectangle(30).inset(5).stroke(Color::blue(), {.lineWidth = 0.4}))
                   .allowsHitTesting(false)
                   .testId("documentCardOutline"));
}

// Prints the kit bundle path, the three hex colour strings and the computed secondary colour. It
// then prints a found or not-found line for each listed image in the bundle's asset catalog and
// the resolved text of each listed string key.
void printDiagnostics(const SDKColorScheme& scheme) {
  auto bundle = platform::Services::current().kitBundle();
  platform::print(std::string("🎨 ") + kTag + "SDK Bundle path: " + bundle->bundlePath().string());
  platform::print(std::string("🎨 ") + kTag + "========== COLOR SCHEME DEBUG ==========");
  platform::print(std::string("🎨 ") + kTag + "Primary Color Hex: " + scheme.primaryColorHex);
  platform::print(std::string("🎨 ") + kTag + "Secondary Color Hex: " + scheme.secondaryColorHex);
  platform::print(std::string("🎨 ") + kTag + "Background Color Hex: " + scheme.backgroundColorHex);
  platform::print(std::string("🎨 ") + kTag + "Secondary Color (computed): " + scheme.secondaryColor().describe());
  platform::print(std::string("🎨 ") + kTag + "==========================================");
  for (const char* name : {"stateId_icon", "passport_icon", "document_right_arrow", "lock_Icon"}) {
    // An image counts as found when the asset catalog returns a value for that name.
    const bool found = bundle->assets().image(name).has_value();
    platform::print(std::string(found ? "✅ " : "❌ ") + kTag + (found ? "Image found: " : "Image NOT found: ") + name);
  }
  for (const char* key : {"document_docType_title", "document_docType_stateIdLabel", "document_docType_passportLabel",
                          "document_docType_viewText", "document_docType_navTitle"}) {
    // The value is printed between quotes, so leading or trailing spaces in a translation can be
    // seen.
    platform::print(std::string("🌐 ") + kTag + "'" + key + "' = '" + parts::kitString(key) + "'");
  }
}
}  // namespace

// The context is not used: this screen keeps no state and takes everything from the colour scheme
// and its two callbacks.
View SelectDocumentTypeView::body(Ctx&) const {
  const auto scheme = ColorManager::shared().getCurrentScheme();
  const auto onChoice = onSelect;
  const auto back = onBack;
  // The GeometryReader supplies the safe-area inset used in the header's top padding, which is
  // max(inset + 16, 60).
  View content = GeometryReader([scheme, onChoice, back](const GeometryProxy& proxy) {
    View header = HStack({parts::backButton(scheme, back), Spacer(),
                          View(Text::verbatim(parts::kitString("document_docType_navTitle")))
                              .font(FontScheme::kLatoBold(getRelativeHeight(18)))
                              .foregroundColor(scheme.onBackgroundColor())
                              .lineLimit(1)
                              .minimumScaleFactor(0.7),
                          Spacer()})
                      .testId("documentTypeHeader")
                      .padding(horizontalEdges, viewRelativeWidth(20))
                      .padding(edge(Edge::top), std::max(proxy.safeAreaInsets.top + 16, 60.0))
                      .padding(edge(Edge::bottom), getRelativeHeight(12));
    // Both cards take their sizes from relative width and height, so they are rebuilt on each
    // layout pass inside this closure.
    const Card cards[] = {
        {"stateId_icon", viewRelativeWidth(50), getRelativeHeight(35), "document_docType_stateIdLabel",
         "document_docType_stateIdText", DocumentType::photoID},
        {"passport_icon", viewRelativeWidth(35), getRelativeHeight(50), "document_docType_passportLabel",
         "document_docType_passportText", DocumentType::passport},
    };
    View column = VStack(
        {View(Text(LocalizedKey{"document_docType_title"}))
             .font(Font::system(18, FontWeight::medium))
             .foregroundColor(scheme.onBackgroundColor())
             .multilineTextAlignment(TextAlignment::center)
             .minimumScaleFactor(0.8)
             .lineLimit(2)
             .frame({.width = viewRelativeWidth(340)})
             .padding(edge(Edge::top), getRelativeHeight(80))
             .padding(horizontalEdges, viewRelativeWidth(20))
             .padding(edge(Edge::bottom), 20),
         Grid({.alignment = Alignment::topLeading(), .horizontalSpacing = 0, .verticalSpacing = 0},
              {GridRow({cardView(cards[0], scheme, onChoice)}), GridRow({cardView(cards[1], scheme, onChoice)})}),
         Label(parts::kitString("document_docType_viewText"),
               View(Image::kitAsset("lock_Icon").renderingMode(ImageRenderingMode::template_)).foregroundColor(scheme.secondaryColor()))
             .font(Font::system(14, FontWeight::medium))
             .multilineTextAlignment(TextAlignment::center)
             .minimumScaleFactor(0.8)
             .lineLimit(2)
             .frame({.width = viewRelativeWidth(340)})
             .foregroundColor(scheme.onBackgroundColor().opacity(0.7))
             .padding(edge(Edge::top), getRelativeHeight(10)),
         Spacer()});
    return VStack({.spacing = 0}, {header, column})
        .frame(parts::screenFrame())
        .background(parts::gradientBackdrop())
        .onAppear([scheme] { printDiagnostics(scheme); });
  });
  // The stack ignores the safe areas so the gradient reaches the screen edges; the header adds the
  // top inset back through its padding.
  return NavigationStack(content).ignoresSafeArea();
}

}  // namespace Quellora
