/*
 * Draws the introduction page that lists the verification steps. It has a top bar with a back
 * action and title, an intro line, one row per step, and a continue button that calls onComplete.
 * The rows are face scan, document scan, an optional ID step numbered 3, and done. The optional
 * step appears only when the SDK includes that ID in the payload and none is stored yet. Widths
 * come from the GeometryReader proxy, so the page fits the space it is offered.
 */
#include "screens/flow/VerificationSteps.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "components/GoNextButtonView.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"
#include "quellora/QuelloraSDK.h"
#include "screens/document/DocumentScreenParts.h"
#include "screens/face/FaceScreenTopBar.h"
#include "screens/flow/OktaIDKeychain.h"
#include "service/KeychainHelper.h"
#include "theme/ColorManager.h"
#include "theme/FontScheme.h"
#include "quellora/SDKColorScheme.h"
#include "components/RelativeSize.h"

namespace Quellora {
using namespace platform::ui;

namespace {

// number picks the localization keys "verify_steps_label_N" and "verify_steps_text_N" and the
// row's test id. tinted picks template rendering in the secondary colour over the asset's own
// colours.
struct StepRow {
  int number;
  std::string image;
  bool tinted;
};

View stepRow(const StepRow& row, const SDKColorScheme& scheme, double side) {
  Image image = Image::kitAsset(row.image).resizable();
  // Template rendering lets foregroundColor recolour the icon; original keeps the asset's colours.
  View icon = row.tinted ? View(image.renderingMode(ImageRenderingMode::template_)).foregroundColor(scheme.secondaryColor())
                         : View(image.renderingMode(ImageRenderingMode::original));
  const std::string n = std::to_string(row.number);
  View texts = VStack({.alignment = Alignment::leading(), .spacing = 4},
                      {Text(LocalizedKey{"verify_steps_label_" + n})
                           .font(Font::system(20, FontWeight::bold))
                           .foregroundColor(scheme.onBackgroundColor())
                           .lineLimit(2)
                           .minimumScaleFactor(0.8),
                       Text(LocalizedKey{"verify_steps_text_" + n})
                           .font(Font::system(16))
                           .foregroundColor(scheme.onBackgroundColor())
                           .lineLimit(3)
                           .minimumScaleFactor(0.8)});
  return HStack({.alignment = Alignment::top(), .spacing = 16},
                {icon.aspectRatio(std::nullopt, false).frame({.width = side, .height = side}).testId("stepIcon"),
                 texts.frame(FlexibleFrame{.maxWidth = std::numeric_limits<double>::infinity(), .alignment = Alignment::leading()})})
      .padding(horizontalEdges, 20)
      .testId("stepRow_" + n);
}

View page(const VerificationSteps& view, const GeometryProxy& proxy) {
  const auto scheme = ColorManager::shared().getCurrentScheme();
  const double w = proxy.size.width;
  View title = Text::verbatim(documentscreen::kitString("verify_steps_navTitle"))
                   .font(FontScheme::kLatoBold(getRelativeHeight(18)))
                   .foregroundColor(scheme.onBackgroundColor())
                   .lineLimit(1)
                   .minimumScaleFactor(0.7);
  View header = FaceScreenTopBar{.onBack = view.onBack,
                                 .topInset = proxy.safeAreaInsets.top,
                                 .trailing = {Spacer(), title, Spacer()}};
  // The numbers are fixed, so when the optional step is hidden the rows are 1, 2 and 4, and the
  // done row keeps its "4" keys.
  std::vector<StepRow> rows{{1, "scan_face_icon", true}, {2, "doc_scan_icon", true}};
  if (VerificationSteps::shouldShowOktaIDStep()) rows.push_back({3, "okta_id_icon", false});
  rows.push_back({4, "done_icon", true});

  // The icon is 18% of the width, capped at 70. For example, 320 gives 57.6, while 430 would give
  // 77.4 and is cut to 70.
  const double side = std::min(w * 0.18, 70.0);
  std::vector<View> column{Text(LocalizedKey{"verify_steps_viewText"})
                               .font(Font::system(18, FontWeight::bold))
                               .foregroundColor(scheme.onBackgroundColor().opacity(0.7))
                               .multilineTextAlignment(TextAlignment::center)
                               .lineLimit(3)
                               .minimumScaleFactor(0.7)
                               .frame(FlexibleFrame{.maxWidth = std::numeric_limits<double>::infinity()})
                               .padding(horizontalEdges, 20)
                               .padding(edge(Edge::bottom), 8)};
  for (const StepRow& row : rows) column.push_back(stepRow(row, scheme, side));
  column.push_back(View(GoNextButtonView{.buttonLabel = documentscreen::kitString("verify_steps_nextButtonLabel"),
                                         .action = [onComplete = view.onComplete] {
                                           if (onComplete) onComplete();
                                         }})
                       .padding(edge(Edge::top), 12)
                       .testId("continueButton"));
  // The column is 90% of the width, capped at 400. For example, 375 gives 337.5, and 500 would
  // give 450, cut to 400.
  View steps = VStack({.spacing = 20}, std::move(column))
                   .frame(FlexibleFrame{.maxWidth = std::min(w * 0.9, 400.0)})
                   .testId("stepsColumn");
  return VStack({.spacing = 0}, {header, Spacer(), steps, Spacer()})
      .frame({.width = proxy.size.width, .height = proxy.size.height})
      .background(View(ColorManager::shared().getGradient()).ignoresSafeArea());
}

}  // namespace

// Returns false without reading the keychain when the SDK leaves this ID out of the payload.
bool VerificationSteps::shouldShowOktaIDStep() {
  if (!QuelloraSDK::shared().includeOktaIDInVerificationPayload()) return false;
  try {
    // The step is shown only when no ID is stored yet.
    return !OktaIDKeychain::stored().has_value();
  } catch (const KeychainHelper::KeychainError&) {
    return true;  // an unreadable item counts as none stored
  }
}

View VerificationSteps::body(Ctx&) const {
  // The closure holds its own copy of the view, so the page reads onBack and onComplete from that
  // copy when the proxy changes.
  return NavigationStack(GeometryReader([view = *this](const GeometryProxy& proxy) { return page(view, proxy); }))
      .navigationBarHidden(true)
      .ignoresSafeArea()
      .testId("VerificationSteps");
}

}  // namespace Quellora
