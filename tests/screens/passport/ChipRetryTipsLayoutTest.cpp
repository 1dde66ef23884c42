#include <gtest/gtest.h>

#include "ChipScanFixture.h"
#include "platform/ui/ScreenHost.h"
#include "screens/passport/ScanChipRetryView.h"

namespace Quellora::test {
namespace {

using namespace platform::ui;

class ChipRetryTipsLayoutTest : public ChipScanTest {};

// The tips take the width beside their bullet first and wrap under themselves:
// every tip shows whole, the short ones on one line.
TEST_F(ChipRetryTipsLayoutTest, TipsWrapUnderThemselvesAndAreNeverCut) {
  ScreenHost host{View(ScanChipRetryView(1, [] {}, [] {}, [] {})), {.size = Size{375, 852}}};
  for (const char* tip : {"Remove phone case if present", "Lay passport flat on a table",
                          "Hold phone steady on passport cover", "Do NOT move until scan completes (10-15 seconds)"}) {
    SCOPED_TRACE(tip);
    const NodeRef text = host.find(byText(tip)).one();
    EXPECT_FALSE(text.isEllipsized()) << host.dump();
  }
  for (const char* tip : {"Remove phone case if present", "Lay passport flat on a table"}) {
    EXPECT_EQ(host.find(byText(tip)).one().lineCount(), 1) << tip;
  }
}

}  // namespace
}  // namespace Quellora::test
