#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "platform/Services.h"
#include "platform/Task.h"
#include "platform/foundation/DispatchQueue.h"
#include "screens/document/CameraPreview.h"

namespace Quellora::test {
namespace {

std::shared_ptr<platform::DispatchQueue> analysisQueue;
std::atomic<int> analysesStarted = 0;
std::atomic<bool> analysisInHand = false;
std::atomic<bool> staticsGoing = false;

// A static object made by the first analysis, after the kit started. Once the
// analyses' queue has run what was queued for it, it says what the exit left running.
struct MadeByAnAnalysis {
  ~MadeByAnAnalysis() {
    const bool inHand = analysisInHand;
    staticsGoing = true;
    analysisQueue->sync([] {});
    if (inHand) {
      std::fputs("gone under an analysis\n", stderr);
    } else {
      std::fputs(analysesStarted == 1 ? "gone after the one analysis\n" : "an analysis started during the exit\n",
                 stderr);
    }
  }
};

MadeByAnAnalysis& madeByAnAnalysis() {
  static MadeByAnAnalysis made;
  return made;
}

// An exit under an analysis waits for it (it watches its task's cancellation) and starts
// none for the frame it hands over as it ends.
TEST(LatestFrameQueueTest, AnExitWaitsForTheAnalysisInHandAndStartsNoOther) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        alarm(60);
        analysisQueue = platform::SerialQueue::create("analysis", platform::Services::current().clock());
        auto frames = std::make_shared<LatestFrameQueue>(analysisQueue);
        frames->setAnalyse([frames = std::weak_ptr<LatestFrameQueue>(frames)](const platform::imaging::Image& frame) {
          madeByAnAnalysis();
          if (++analysesStarted > 1) return;
          analysisInHand = true;
          while (!platform::Task::currentIsCancelled() && !staticsGoing) std::this_thread::yield();
          if (auto queue = frames.lock()) queue->submit(frame);
          analysisInHand = false;
        });
        frames->submit(platform::imaging::Image());
        while (!analysisInHand) std::this_thread::yield();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "gone after the one analysis");
}

}  // namespace
}  // namespace Quellora::test
