/*
 * Fills the shared face info frame with the intro content: the rotation animation, the title, a
 * two-line subtitle, the intro-style tips grid and a next button. The button label is looked up on
 * each body call from the kit bundle's Localizable table in the context's locale. It is captured
 * by value, along with onComplete, into the content closure that FaceInfoScreen calls with the
 * geometry.
 */
#include "screens/face/FaceScanIntroView.h"

#include <algorithm>

#include "components/AnimatedGIFOverlay.h"
#include "components/GoNextButtonView.h"
#include "platform/Services.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Ctx.h"
#include "screens/face/FaceInfoScreen.h"
#include "screens/face/FaceTipsGrid.h"

namespace Quellora {
using namespace platform::ui;

View FaceScanIntroView::body(Ctx& ctx) const {
  // Reading the locale from the context means the label follows the environment's locale rather
  // than the device default.
  const std::string next =
      platform::Services::current().kitBundle()->localizedString("next_button", "Localizable", ctx[env::locale]);
  // A spacing of 12 between column items, against 16 on the retry screen.
  return View(FaceInfoScreen{onBack, 12, [next, onComplete = onComplete](const GeometryProxy& g) {
                               // The animation's bounds come from the screen: at most min(80% of
                               // W, 350) wide and 30% of the height tall. On a 390 x 844 screen
                               // that gives 312 x 253.2, with the aspect ratio kept and anything
                               // outside clipped.
                               const double W = g.size.width;
                               // The art is decoded as the screen is made, so its first frame shows it.
                               return std::vector<View>{
                                   View(AnimatedGIFOverlay{.gifName = "face-rotation",
                                                           .speed = 0.02,
                                                           .decodedBeforeShown = true})
                                       .aspectRatio()
                                       .frame(FlexibleFrame{.maxWidth = std::min(W * 0.8, 350.0),
                                                            .maxHeight = g.size.height * 0.3})
                                       .clipped()
                                       .testId("faceRotation"),
                                   faceScreenTitle("face_scan_intro_title"),
                                   faceScreenSubtitle("face_scan_intro_subtitle", 2),
                                   View(FaceTipsGrid{"tips_header", FaceTipsGrid::Style::intro, W})
                                       .padding(edge(Edge::top), 8),
                                   View(GoNextButtonView{.buttonLabel = next, .action = [onComplete] {
                                          // Taps do nothing when no completion callback is set.
                                          if (onComplete) onComplete();
                                        }}).padding(edge(Edge::top), 12)};
                             }});
}

}  // namespace Quellora
