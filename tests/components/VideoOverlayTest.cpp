/*
 * Writes a short MJPG clip with OpenCV and checks VideoOverlay against it through a ScreenHost,
 * reading pixels and the hosted PlayerLayerView's player. The fixture counts end-of-item
 * notifications. Each notice also queues an empty task on the main queue, so a test waiting on
 * that queue wakes after the overlay's own queued response. waitForEnd and errors() both drain the
 * main queue before the test looks at results. LogManager is reset around each test, and errors()
 * keeps only entries logged with the "VideoOverlay" source.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include "components/VideoOverlay.h"
#include "platform/Services.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/HostedNode.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/VideoPlayer.h"
#include "platform/ui/Views.h"
#include "quellora/AppConstants.h"
#include "quellora/LogManager.h"
#include "testing/support/TestServices.h"

using namespace Quellora;
using namespace Quellora::platform::ui;

namespace {
constexpr double origin = 50;
constexpr double side = 100;

// 10 frames at 10 per second, twice as wide as high: red for half a second, then blue.
std::filesystem::path writeVideo(const std::filesystem::path& folder, int frames = 10) {
  const auto file = folder / "clip.avi";
  // The clip is 40 by 20 at 10 frames per second. OpenCV colours are BGR, so Scalar(0, 0, 255) is
  // red and Scalar(255, 0, 0) is blue.
  cv::VideoWriter writer(file.string(), cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 10, cv::Size(40, 20));
  for (int i = 0; i < frames; ++i) {
    writer.write(cv::Mat(20, 40, CV_8UC3, i < 5 ? cv::Scalar(0, 0, 255) : cv::Scalar(255, 0, 0)));
  }
  writer.release();
  return file;
}

// Builds a file URL from the absolute path and dereferences the parse result directly.
platform::URL fileURL(const std::filesystem::path& file) { return *platform::URL::parse("file://" + file.string()); }

// Fixes the content to a side-by-side square with its top-left corner at (origin, origin) on a
// white page.
View onWhite(View content) {
  return View(Color::white())
      .overlay(View(std::move(content)).frame({.width = side, .height = side}).padding(EdgeInsets{origin, origin, 0, 0}),
               Alignment::topLeading())
      .ignoresSafeArea();
}

bool isRed(const ColorComponents& c) { return c.r > 0.8 && c.b < 0.2; }
bool isBlue(const ColorComponents& c) { return c.b > 0.8 && c.r < 0.2; }
bool isWhite(const ColorComponents& c) { return c.r > 0.95 && c.g > 0.95 && c.b > 0.95; }

class VideoOverlayTest : public ::testing::Test {
 protected:
  void SetUp() override { LogManager::resetForTesting(); }
  void TearDown() override { LogManager::resetForTesting(); }

  // Counts end notices. Called after the overlay subscribed, so that this observer
  // runs after its one and the wake-up follows the overlay's seek on the main queue.
  void watchEnds() {
    ends = platform::Services::current().notificationCenter()->addObserver(
        PlayerItem::didPlayToEndTimeNotification, [this](const platform::Notification&) {
          // Records whether any notice arrived on the test's own thread.
          onMainThread = onMainThread || std::this_thread::get_id() == testThread;
          ++endNotices;
          platform::Services::current().mainQueue()->async([] {});  // wakes the waiting test
        });
  }

  // Waits (on the main queue) for the `count`-th end notice and what it queued there.
  void waitForEnd(int count) {
    // runUntil processes main-queue tasks until enough notices have been counted. The drain that
    // follows runs what the overlay queued in response, such as its seek back to the start.
    services.mainQueue().runUntil([&] { return endNotices.load() >= count; });
    services.drainMainQueue();
  }
  std::vector<std::string> errors() {
    // Drained first, so log entries that are still queued are included.
    services.drainMainQueue();
    std::vector<std::string> lines;
    for (const auto& entry : LogManager::shared().logs()) {
      if (entry.source == "VideoOverlay") lines.push_back(entry.message);
    }
    return lines;
  }

  Quellora::testing::TestServices services;
  std::atomic<int> endNotices{0};
  std::atomic<bool> onMainThread{false};
  std::thread::id testThread = std::this_thread::get_id();
  Subscription ends;
};
}  // namespace

TEST_F(VideoOverlayTest, PlaysFilledOnceThenRestsPausedAtTheStart) {
  const auto file = writeVideo(services.home());
  ScreenHost host(onWhite(View(VideoOverlay{fileURL(file)})), {.size = Size{393, 852}, .insets = EdgeInsets{}});
  watchEnds();
  auto& view = dynamic_cast<PlayerLayerView&>(*dynamic_cast<HostedNode&>(host.find(byKind("Hosted")).one().node()).view);
  EXPECT_TRUE(view.player()->isMuted());
  EXPECT_EQ(view.player()->rate(), 1);
  // The overlay seeks to zero once when it starts.
  EXPECT_EQ(view.player()->seekCount(), 1) << "started at zero";
  const double x = origin + side / 2;
  // Aspect fill: the 2:1 picture covers the square, top to bottom.
  EXPECT_TRUE(isRed(host.pixel(x, origin + 3)));
  EXPECT_TRUE(isRed(host.pixel(origin + 3, origin + side - 3)));
  // At 0.7 s the clip is on frame 7, in its blue half.
  host.advance(0.7);
  EXPECT_TRUE(isBlue(host.pixel(x, origin + side / 2)));
  EXPECT_EQ(endNotices.load(), 0);

  host.advance(0.4);  // past the end at 1.0 s
  waitForEnd(1);
  EXPECT_FALSE(onMainThread.load()) << "the notice comes from a worker";
  // The end notice produces a second seek, back to 0, without calling play again, so the player
  // rests on the first, red frame.
  EXPECT_EQ(view.player()->seekCount(), 2);
  EXPECT_EQ(view.player()->rate(), 0) << "no further play request";
  EXPECT_DOUBLE_EQ(view.player()->currentTime(), 0);
  host.advance(0.05);
  EXPECT_TRUE(isRed(host.pixel(x, origin + side / 2))) << "back at the start";
  host.advance(2.0);
  services.drainMainQueue();
  EXPECT_TRUE(isRed(host.pixel(x, origin + side / 2))) << "and resting there";
  EXPECT_EQ(endNotices.load(), 1);
  EXPECT_DOUBLE_EQ(view.player()->currentTime(), 0);
  EXPECT_TRUE(errors().empty());
}

TEST_F(VideoOverlayTest, APlayerPausesOnTheLastFrameAtTheEndUntilPlayedAgain) {
  const auto file = writeVideo(services.home());
  auto item = std::make_shared<PlayerItem>(file);
  auto player = Player::create(item);
  watchEnds();
  player->play();
  // After 1.1 s of clock time the player stops at the clip's 1.0 s duration (10 frames at 10 per
  // second) with its rate at 0.
  services.clock().advance(std::chrono::milliseconds(1100));
  waitForEnd(1);
  EXPECT_EQ(player->rate(), 0);
  EXPECT_DOUBLE_EQ(player->currentTime(), 1.0);
  player->seek(0);
  services.clock().advance(std::chrono::milliseconds(500));
  EXPECT_DOUBLE_EQ(player->currentTime(), 0) << "a seek does not resume playback";
  player->play();
  services.clock().advance(std::chrono::milliseconds(500));
  EXPECT_DOUBLE_EQ(player->currentTime(), 0.5);
}

TEST_F(VideoOverlayTest, UnplayableVideosGiveAnEmptyOverlayAnErrorAndNoLoop) {
  const auto empty = services.home() / "empty.avi";
  {
    cv::VideoWriter writer(empty.string(), cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 10, cv::Size(40, 20));
  }
  const auto junk = services.home() / "junk.mp4";
  std::ofstream(junk) << "this is not a video";
  // Three kinds of unplayable input: a file that does not exist, a text file with a video
  // extension, and a writer that was closed without frames.
  const std::filesystem::path files[] = {services.home() / "missing.mp4", junk, empty};
  for (const auto& file : files) {
    // Reset for each file, since the fixture only resets around the whole test and every file must
    // log exactly one line.
    LogManager::resetForTesting();
    ScreenHost host(onWhite(View(VideoOverlay{fileURL(file)})), {.size = Size{393, 852}, .insets = EdgeInsets{}});
    watchEnds();
    EXPECT_TRUE(isWhite(host.pixel(origin + side / 2, origin + side / 2))) << file;
    host.advance(5.0);
    services.drainMainQueue();
    EXPECT_EQ(endNotices.load(), 0) << file;
    const auto lines = errors();
    ASSERT_EQ(lines.size(), 1u) << file;
    // The line must start with "Error: " and name the file.
    EXPECT_EQ(lines[0].rfind("Error: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(file.filename().string()), std::string::npos) << lines[0];
  }
}

// Runs in a fresh run of this program, where no video was asked for yet.
TEST_F(VideoOverlayTest, WithoutTheVideoModuleTheOverlayStaysEmptyAndSaysWhy) {
  // The threadsafe style runs the death-test body in a freshly started run of the binary, so the
  // video module has not been loaded yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto file = writeVideo(services.home());
  EXPECT_EXIT(
      {
        alarm(60);
        ::setenv("QUELLORA_VIDEO_MODULE", (services.home() / "libquellora-video.so").c_str(), 1);
        ScreenHost host(onWhite(View(VideoOverlay{fileURL(file)})), {.size = Size{393, 852}, .insets = EdgeInsets{}});
        host.advance(0.7);
        const bool empty = isWhite(host.pixel(origin + side / 2, origin + side / 2));
        for (const auto& line : errors()) std::fprintf(stderr, "%s\n", line.c_str());
        std::filesystem::remove_all(services.home());
        std::exit(empty ? 0 : 1);
      },
      ::testing::ExitedWithCode(0),
      "Error: Cannot Open: the media \"clip.avi\" cannot be played. Video decoding is unavailable: the kit's "
      "video module libquellora-video.so cannot be loaded \\(.*No such file.*\\)");
}

TEST_F(VideoOverlayTest, EndNoticesOfOtherItemsAreIgnored) {
  const auto file = writeVideo(services.home());
  ScreenHost host(onWhite(View(VideoOverlay{fileURL(file)})), {.size = Size{393, 852}, .insets = EdgeInsets{}});
  host.advance(0.7);
  // A notice carrying an id that matches no item. The overlay must not seek, so at 0.75 s the
  // picture is still blue.
  platform::Services::current().notificationCenter()->post(PlayerItem::didPlayToEndTimeNotification, uint64_t{999999});
  services.drainMainQueue();
  host.advance(0.05);
  EXPECT_TRUE(isBlue(host.pixel(origin + side / 2, origin + side / 2))) << "not moved back";
}

TEST_F(VideoOverlayTest, StatusHandlerLogsAFailedItemAndRewindsAReadyOne) {
  AppConstants::setLogLevel(LogLevel::debug);
  LogManager::resetForTesting();
  const auto file = writeVideo(services.home());
  VideoOverlay overlay{fileURL(file)};
  // Drives the coordinator's status handler directly, without a host.
  auto coordinator = overlay.makeCoordinator();
  PlayerItem failed(services.home() / "nothing-here.mov");
  auto ready = std::make_shared<PlayerItem>(file);
  auto player = Player::create(ready);
  player->play();
  services.clock().advance(std::chrono::milliseconds(400));
  // A null item changes nothing. The seek count of 1 afterwards comes only from the ready item's
  // rewind.
  coordinator->observeValue(nullptr);
  coordinator->observeValue(ready.get());
  EXPECT_EQ(player->seekCount(), 1) << "a ready item goes back to its start";
  EXPECT_DOUBLE_EQ(player->currentTime(), 0);
  coordinator->observeValue(&failed);
  const auto lines = errors();
  ASSERT_EQ(lines.size(), 1u);
  // A failed item logs its own error description after the "Error: " prefix.
  EXPECT_EQ(lines[0], "Error: " + *failed.errorDescription());
  EXPECT_EQ(ready->status(), PlayerItem::Status::readyToPlay);
  EXPECT_EQ(ready->frameCount(), 10);
  EXPECT_DOUBLE_EQ(ready->duration(), 1.0);
  // Restores the log level raised at the start of the test.
  AppConstants::resetForTesting();
}
