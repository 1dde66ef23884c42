#include <gtest/gtest.h>

#include "platform/ui/ScreenHost.h"
#include "platform/ui/Views.h"
#include "screens/document/ScanPassportView.h"
#include "tests/screens_document/PreviewHarness.h"

namespace Quellora::test {
namespace {
using namespace platform::ui;

// The title between the two chevrons takes its own width before the spacers
// around it: one centred line.
TEST(PassportHeaderLayoutTest, TheTitleStaysOnOneCentredLine) {
  PreviewHarness h;
  ScreenHost host(View(ScanPassportView{}), {.size = Size{393, 852}});
  h.runQueues();
  host.runUntilIdle();
  const NodeRef title = host.find(byText("Scan your passport")).one();
  EXPECT_EQ(title.lineCount(), 1) << host.dump();
  const Rect header = host.find(byId("passportHeader")).one().frame();
  const Rect frame = title.frame();
  EXPECT_NEAR(frame.origin.x + frame.size.width / 2, header.origin.x + header.size.width / 2, 0.5);
}

}  // namespace
}  // namespace Quellora::test
