/*
 * Checks AnimatedGIFOverlay's loading path: decoding is posted to the global queue and frames are
 * installed into the hosted ImageView later. HeldQueue keeps the decode work until the test runs
 * it on a separate thread. The frames appear only after the host drains its main queue. The
 * fixture reads the sample GIF from the kit bundle before any test swaps in a bundle of its own,
 * installs HeldQueue as the global queue and resets logging at debug level. Pixel probes on the
 * host's rendering tell which animation frame is showing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "capture/AnimatedImageFrames.h"
#include "components/AnimatedGIFOverlay.h"
#include "platform/Services.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/HostedNode.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/Views.h"
#include "quellora/LogManager.h"
#include "testing/support/TemporaryFolder.h"
#include "testing/support/TestServices.h"

using namespace Quellora;
using namespace Quellora::platform::ui;

namespace {

// A global queue that keeps its work until the test runs it on a thread of its own.
class HeldQueue final : public platform::DispatchQueue {
 public:
  explicit HeldQueue(std::shared_ptr<platform::Clock> clock) : DispatchQueue("held", std::move(clock)) {}
  // Keeps the work instead of running it, so the test decides when decoding happens.
  void async(Work work) override { held.push_back(std::move(work)); }
  bool isCurrent() const override { return false; }

  // Runs what is held on one worker thread; returns that thread's id.
  std::thread::id runOnWorker() {
    std::thread::id worker;
    std::thread thread([&] {
      worker = std::this_thread::get_id();
      // The loop re-checks held after each item, so work queued while running also runs on this
      // worker. The calling thread waits in join meanwhile.
      while (!held.empty()) {
        auto work = std::move(held.front());
        held.pop_front();
        work();
      }
    });
    thread.join();
    return worker;
  }

  std::deque<Work> held;
};

class AnimatedGIFFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    LogManager::resetForTesting();
    LogManager::setLogLevel(LogLevel::debug);
    // Read here, from the default kit bundle, before useKitBundle can replace it.
    sample = *platform::Services::current().kitBundle()->assets().data("sample_animation");
    queue = std::make_shared<HeldQueue>(platform::Services::current().clock());
    platform::Services::current().setGlobalQueue(queue);
  }
  void TearDown() override { LogManager::resetForTesting(); }

  // A kit bundle of our own with these data sets.
  void useKitBundle(const std::vector<std::pair<std::string, Bytes>>& dataSets) {
    // Files land in folder/Assets/Data and the replacement bundle is rooted at folder. The overlay
    // then finds them by name for the rest of the test.
    std::filesystem::create_directories(folder.path() / "Assets" / "Data");
    for (const auto& [file, bytes] : dataSets) {
      std::ofstream(folder.path() / "Assets" / "Data" / file, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    platform::Services::current().setKitBundle(std::make_shared<const platform::Bundle>(folder.path()));
  }

  // Takes every message from the AnimatedGIFOverlay source, not only errors. At debug level, an
  // empty result means the overlay logged nothing at all.
  std::vector<std::string> errorLines() const {
    std::vector<std::string> lines;
    for (const auto& entry : LogManager::shared().logs()) {
      if (entry.source == "AnimatedGIFOverlay") lines.push_back(entry.message);
    }
    return lines;
  }

  Quellora::testing::TestServices services;
  Quellora::testing::TemporaryFolder folder{"quellora-gif"};
  std::shared_ptr<HeldQueue> queue;
  Bytes sample;
};

ImageView& imageView(const ScreenHost& host) {
  auto& node = dynamic_cast<HostedNode&>(host.find(byKind("Hosted")).one().node());
  return dynamic_cast<ImageView&>(*node.view);
}

bool isBlue(const ColorComponents& c) { return c.b > 0.9 && c.r < 0.2 && std::abs(c.g - 0.478) < 0.1; }

// A parent whose name and speed the test changes on the same overlay.
struct Owner {
  std::optional<StateHandle<std::string>>* name;
  View body(Ctx& ctx) const {
    // Speed is 0.05 for the sample and 0.5 for any other name. A reload after the rename would
    // therefore show up as animationDuration moving away from 1.0.
    auto current = ctx.state<std::string>("name", "sample_animation");
    *name = current;
    return View(AnimatedGIFOverlay{current.get(), current.get() == "sample_animation" ? 0.05 : 0.5})
        .frame({.width = 128, .height = 128});
  }
};

}  // namespace

TEST_F(AnimatedGIFFixture, DecodesOnAWorkerInstallsOnMainAndCyclesFramesTimesSpeed) {
  std::optional<StateHandle<std::string>> name;
  ScreenHost host(View(Owner{&name}).frame({.width = 393, .height = 852, .alignment = Alignment::topLeading()}),
                  {.size = Size{393, 852}, .insets = EdgeInsets{}});
  ImageView& view = imageView(host);
  ASSERT_EQ(queue->held.size(), 1u);
  EXPECT_TRUE(view.animationImages.empty());

  EXPECT_NE(queue->runOnWorker(), std::this_thread::get_id());
  EXPECT_TRUE(view.animationImages.empty());  // decoded, not yet installed: that is the main queue's
  host.runUntilIdle();
  ASSERT_EQ(view.animationImages.size(), 20u);
  // 20 frames at 0.05 s each make one cycle of 1.0 s.
  EXPECT_DOUBLE_EQ(view.animationDuration, 1.0);
  EXPECT_TRUE(view.isAnimating());
  EXPECT_TRUE(errorLines().empty());

  // 64 x 64 frames fitted into 128 x 128: the dot starts at the top (32, 12) and
  // is at the right (52, 32) five frames on; every frame lasts 0.05 s whatever its own delay.
  const Rect frame = host.find(byKind("Hosted")).one().frame();
  EXPECT_EQ(frame.size, (Size{128, 128}));
  auto blueAt = [&](double x, double y) { return isBlue(host.pixel(frame.origin.x + 2 * x, frame.origin.y + 2 * y)); };
  EXPECT_TRUE(blueAt(32, 12));
  EXPECT_FALSE(blueAt(52, 32));
  // 0.26 s is frame 5, since 0.26 / 0.05 = 5.2. Another 1.0 s is a whole cycle: 1.26 s wraps back
  // to 0.26 s, so frameIndex is still 5.
  host.advance(0.26);
  EXPECT_FALSE(blueAt(32, 12));
  EXPECT_TRUE(blueAt(52, 32));
  host.advance(1.0);  // one full cycle later: the same frame
  EXPECT_TRUE(blueAt(52, 32));
  EXPECT_EQ(view.frameIndex(platform::Services::current().clock()->now()), 5u);

  // Never reloads: another name and speed on the same view change nothing.
  name->set("missing");
  host.update();
  // No new decode was posted and the same ImageView stays, so the overlay loads once per view.
  EXPECT_TRUE(queue->held.empty());
  EXPECT_EQ(&imageView(host), &view);
  EXPECT_DOUBLE_EQ(view.animationDuration, 1.0);
}

TEST_F(AnimatedGIFFixture, BadAssetsGiveEmptyOrPartialViews) {
  // Half the sample still holds some whole frames, and the asserts pin the count between 1 and 19
  // so the partial case is real.
  const Bytes truncated(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(sample.size() / 2));
  const size_t decodable = extractFrames(truncated)->size();
  ASSERT_GT(decodable, 0u);
  ASSERT_LT(decodable, 20u);
  const Bytes headerOnly(sample.begin(), sample.begin() + 13 + 3 * 4);  // header and palette, no frame
  useKitBundle({{"truncated.gif", truncated}, {"header_only.gif", headerOnly},
                {"not_an_image.gif", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'g', 'i', 'f'}}});
  struct Case {
    std::string name;
    size_t frames;
    bool logged;
  };
  // Missing files and bytes that are not a GIF log the not-found line. A truncated GIF gives the
  // frames extractFrames decodes and a header-only one gives none, both silently. A name with a
  // parent-directory step gets no frames and is logged as not found.
  for (const Case& c : {Case{"missing", 0, true}, Case{"not_an_image", 0, true}, Case{"truncated", decodable, false},
                        Case{"header_only", 0, false}, Case{"../Data/truncated", 0, true}}) {
    // Logs are reset per case, so errorLines holds only this case's lines.
    LogManager::resetForTesting();
    ScreenHost host(View(AnimatedGIFOverlay{c.name}).frame({.width = 100, .height = 100}));
    queue->runOnWorker();
    host.runUntilIdle();
    const ImageView& view = imageView(host);
    EXPECT_EQ(view.animationImages.size(), c.frames) << c.name;
    EXPECT_EQ(view.isAnimating(), c.frames > 0) << c.name;
    const auto expected = c.logged ? std::vector<std::string>{"Error: GIF file '" + c.name + "' not found in SDK bundle"}
                                   : std::vector<std::string>{};
    EXPECT_EQ(errorLines(), expected) << c.name;
    // Even with no frames, the hosted view keeps its 100 x 100 frame.
    EXPECT_EQ(host.find(byKind("Hosted")).one().frame().size, (Size{100, 100})) << c.name;
  }
}

TEST_F(AnimatedGIFFixture, NonPositiveSpeedHoldsTheFirstFrame) {
  for (double speed : {0.0, -0.05}) {
    ScreenHost host(View(AnimatedGIFOverlay{"sample_animation", speed}).frame({.width = 128, .height = 128}));
    queue->runOnWorker();
    host.runUntilIdle();
    const Rect frame = host.find(byKind("Hosted")).one().frame();
    for (double t : {0.0, 0.26, 0.77}) {
      // Advances add up to 0, 0.26 and 1.03 s. (64, 24) and (104, 64) are the first and fifth
      // frames' dot at twice scale, so the first frame stays up throughout.
      host.advance(t);
      EXPECT_TRUE(isBlue(host.pixel(frame.origin.x + 64, frame.origin.y + 24))) << speed << " " << t;
      EXPECT_FALSE(isBlue(host.pixel(frame.origin.x + 104, frame.origin.y + 64))) << speed << " " << t;
    }
  }
}

TEST_F(AnimatedGIFFixture, LateInstallOnARemovedViewIsHarmless) {
  std::weak_ptr<HostedView> removed;
  {
    ScreenHost host(View(AnimatedGIFOverlay{"sample_animation"}).frame({.width = 100, .height = 100}));
    removed = dynamic_cast<HostedNode&>(host.find(byKind("Hosted")).one().node()).view;
  }
  ASSERT_FALSE(removed.expired());  // the held work item keeps it
  queue->runOnWorker();
  // The worker decodes, then the main queue installs into the removed view, after which the work
  // item lets the view go.
  services.drainMainQueue();
  EXPECT_TRUE(removed.expired());  // installed into, then let go
}
