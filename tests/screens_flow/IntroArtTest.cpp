#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/Services.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/HostedNode.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/Views.h"
#include "screens/flow/VerificationFlow.h"
#include "screens/flow/VerificationFlowScreen.h"
#include "tests/screens_flow/FlowViewsFixture.h"

namespace Quellora::test {
namespace {

using namespace platform::ui;
using K = VerificationStep::Kind;

class IntroArtTest : public FlowViewsTest {};

// The share of a 10 x 10 grid of points in `box` whose colour is far from `backdrop`.
double shareUnlike(const ScreenHost& host, const Rect& box, const ColorComponents& backdrop) {
  int unlike = 0;
  for (int i = 0; i < 10; ++i) {
    for (int j = 0; j < 10; ++j) {
      const ColorComponents c = host.pixel(box.origin.x + box.size.width * (i + 0.5) / 10,
                                           box.origin.y + box.size.height * (j + 0.5) / 10);
      unlike += std::abs(c.r - backdrop.r) + std::abs(c.g - backdrop.g) + std::abs(c.b - backdrop.b) > 0.2;
    }
  }
  return unlike / 100.0;
}

// Each intro's animated picture comes from the kit's own bundle, so the first frame
// drawn after the flow reaches the intro shows it, also while the kit's workers are
// busy: it does not wait for the global queue.
TEST_F(IntroArtTest, EveryIntroShowsItsArtFromItsFirstFrame) {
  auto& current = platform::Services::current();
  current.setGlobalQueue(platform::RunLoopQueue::create("busy", current.clock()));  // nothing queued there runs
  const struct {
    VerificationStep::Kind step;
    const char* art;  // the test id around the picture
  } rows[] = {
      {K::faceIntro, "faceRotation"},       {K::documentIntro, "introAnimation"}, {K::documentBackIntro, "introAnimation"},
      {K::passportIntro, "introAnimation"}, {K::chipIntro, "scanAnimation"},
  };
  auto flow = std::make_shared<VerificationFlow>();
  ScreenHost host(View(VerificationFlowScreen{flow, QuelloraVerificationView::QuelloraEnvironment::sandbox}),
                  {.size = Size{393, 852}});
  for (const auto& row : rows) {
    SCOPED_TRACE(VerificationStep(row.step).name());
    flow->go(row.step);
    host.update();
    const NodeRef tagged = host.find(byId(row.art)).one();
    const NodeRef hosted = tagged.kind() == "Hosted" ? tagged : host.find(byKind("Hosted").within(tagged)).one();
    const auto& art = dynamic_cast<const ImageView&>(*dynamic_cast<HostedNode&>(hosted.node()).view);
    EXPECT_FALSE(art.animationImages.empty());
    const Rect box = hosted.frame();
    const ColorComponents backdrop = host.pixel(box.origin.x - 4, box.origin.y + box.size.height / 2);
    EXPECT_GE(shareUnlike(host, box, backdrop), 0.05) << "the art box shows little but the backdrop";
  }
}

}  // namespace
}  // namespace Quellora::test
