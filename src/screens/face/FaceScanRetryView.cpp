/*
 * Fills the shared face info frame with the retry content: the error image, a header, a three-line
 * message, the retry-style tips grid and a try-again button. The label is looked up on each body
 * call from the kit bundle in the context's locale, and onRetry is copied into the content
 * closure.
 */
#include "screens/face/FaceScanRetryView.h"

#include <algorithm>

#include "components/GoNextButtonView.h"
#include "platform/Services.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/Image.h"
#include "screens/face/FaceInfoScreen.h"
#include "screens/face/FaceTipsGrid.h"

namespace Quellora {
using namespace platform::ui;

View FaceScanRetryView::body(Ctx& ctx) const {
  const std::string tryAgain =
      platform::Services::current().kitBundle()->localizedString("try_again_button", "Localizable", ctx[env::locale]);
  // A spacing of 16 leaves more room between items than the intro's 12.
  return View(FaceInfoScreen{onBack, 16, [tryAgain, onRetry = onRetry](const GeometryProxy& g) {
                          const double W = g.size.width;
                          // The error image is a square of min(30% of W, 120): a 390-point width
                          // gives 117, and anything from 400 points up gives 120.
                          const double side = std::min(W * 0.3, 120.0);
                          return std::vector<View>{
                              View(Image::kitAsset("img_system_error").resizable())
                                  .aspectRatio()
                                  .frame(FlexibleFrame{.maxWidth = side, .maxHeight = side})
                                  .testId("errorImage"),
                              faceScreenTitle("faceScan_retry_header"),
                              faceScreenSubtitle("faceScan_retry_message", 3),
                              View(FaceTipsGrid{"faceScan_retry_tips_header", FaceTipsGrid::Style::retry, W})
                                  .padding(edge(Edge::top), 8),
                              View(GoNextButtonView{.buttonLabel = tryAgain, .action = [onRetry] {
                                     // Taps do nothing when no retry callback is set.
                                     if (onRetry) onRetry();
                                   }}).padding(edge(Edge::top), 12)};
                        }});
}

}  // namespace Quellora
