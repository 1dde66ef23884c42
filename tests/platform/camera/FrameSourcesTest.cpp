/*
 * Tests the frame sources a simulated camera reads and the pixel work between source and delegate:
 * BGR to NV12 or BGRA conversion, rotation and mirroring on the connection, zoom as a centre crop,
 * and how bad, empty or refused sources stop the session with notifications. Most tests use
 * SourceHarness, a 64x48 back-wide device whose output delivers on the main queue; a spec string
 * passed through frameSourceFactory picks the source, and run() steps one frame at a time.
 * Pictures and videos are written into the harness's home directory by each test.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "CameraTestSupport.h"
#include "platform/camera/CameraError.h"
#include "platform/camera/FrameSources.h"
#include "platform/camera/PixelConversion.h"
#include "platform/camera/VideoDataOutput.h"
#include "testing/fixtures/PictureFiles.h"
#include "testing/support/LogCapture.h"

namespace Quellora::platform::camera {
namespace {

namespace fs = std::filesystem;

// A plain vector without a lock: deliveries come on the main queue, which only the test thread
// drains.
class SampleList final : public VideoDataOutputSampleBufferDelegate {
 public:
  void captureOutput(VideoDataOutput&, const SampleBuffer& sample, Connection&) override { samples.push_back(sample); }
  std::vector<SampleBuffer> samples;
};

// A small device (64x48) on the main queue, frames of `spec`.
struct SourceHarness {
  // Sets the frame rate before the session is built and subscribes to every notification so tests
  // can compare name sequences.
  explicit SourceHarness(PixelFormat format = PixelFormat::nv12FullRange, int fps = 30)
      : camera(UsageMode::strict, smallCatalogue(64, 48)), device(camera.system->device("back-wide")) {
    device->lockForConfiguration();
    device->setActiveVideoMinFrameDuration({1, fps});
    device->unlockForConfiguration();
    session = camera.sessionWith(device);
    output = VideoDataOutput::create();
    output->setPixelFormat(format);
    output->setSampleBufferDelegate(delegate, Services::current().mainQueue());
    session->addOutput(output);
    subscription = camera.center->addObserver("", [this](const Notification& n) { notices.push_back(n); });
  }
  // Each spec goes through frameSourceFactory; prefixes such as still:, images:, video: and
  // images-loop: pick the reader, and bare paths to folders, patterns and video files are accepted
  // too.
  void use(const std::string& spec) { device->setFrameSource(frameSourceFactory(spec, nullptr)); }
  // Delivers frame by frame (the delegate keeps up).
  void run(int frames) {
    for (int i = 0; i < frames; ++i) {
      camera.advanceFrames(*session, *device, 1);
      camera.services.drainMainQueue();
    }
  }
  std::vector<std::string> noticeNames() const {
    std::vector<std::string> names;
    for (const auto& n : notices) names.push_back(n.name);
    return names;
  }

  CameraHarness camera;
  std::shared_ptr<CaptureDevice> device;
  std::shared_ptr<CaptureSession> session;
  std::shared_ptr<VideoDataOutput> output;
  std::shared_ptr<SampleList> delegate = std::make_shared<SampleList>();
  std::vector<Notification> notices;
  Subscription subscription;
};

const std::vector<cv::Scalar> palette = {{200, 40, 40}, {40, 200, 40}, {40, 40, 200}, {220, 220, 220}, {30, 30, 30}};

// Full-range BT.601 luma of a BGR colour, as NV12 plane 0 should hold it; for (200, 40, 40) that
// is 0.299*40 + 0.587*40 + 0.114*200 = 58.2, so 58.
uint8_t expectedLuma(cv::Scalar bgr) { return cv::saturate_cast<uint8_t>(0.299 * bgr[2] + 0.587 * bgr[1] + 0.114 * bgr[0]); }

TEST(PixelConversionTest, NV12IsFullRangeAndConvertsBack) {
  struct Case {
    cv::Vec3b bgr;
    int y, cb, cr;
  };
  // BT.601 full range: Y = 0.299 R + 0.587 G + 0.114 B, Cb = 128 + 0.564 (B - Y), Cr = 128 + 0.713 (R - Y).
  const std::vector<Case> cases = {{{0, 0, 0}, 0, 128, 128},       {{255, 255, 255}, 255, 128, 128},
                                   {{0, 0, 255}, 76, 85, 255},     {{0, 255, 0}, 150, 44, 21},
                                   {{255, 0, 0}, 29, 255, 107},    {{128, 128, 128}, 128, 128, 128}};
  // Worked row: pure red (0, 0, 255) gives Y = 0.299*255 = 76, Cb = 128 + 0.564*(0 - 76) = 85 and
  // Cr = 128 + 0.713*(255 - 76) = 255.6, clipped to 255.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::vector<int>{c.bgr[0], c.bgr[1], c.bgr[2]}));
    const cv::Mat bgr(4, 6, CV_8UC3, cv::Scalar(c.bgr[0], c.bgr[1], c.bgr[2]));
    const PixelBuffer buffer = makePixelBuffer(bgr, PixelFormat::nv12FullRange);
    // A 6x4 picture makes a chroma plane of 3x2 Cb/Cr pairs, one per 2x2 block; byte 5 of plane 0
    // is the last luma of row 0, and bytes 0 and 1 of plane 1 are the first block's Cb and Cr.
    ASSERT_EQ(buffer.planeCount(), 2u);
    EXPECT_EQ(buffer.planeWidth(1), 3);
    EXPECT_EQ(buffer.planeHeight(1), 2);
    EXPECT_NEAR(buffer.planeData(0)[5], c.y, 1);
    EXPECT_NEAR(buffer.planeData(1)[0], c.cb, 1);
    EXPECT_NEAR(buffer.planeData(1)[1], c.cr, 1);
    // Converting back must land within 2 of the original in each channel at the bottom-right
    // pixel.
    const cv::Mat back = bgrOf(buffer);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(back.at<cv::Vec3b>(3, 5)[k], c.bgr[k], 2);
  }
  const cv::Mat left(2, 4, CV_8UC3, cv::Scalar(0, 0, 255));
  const PixelBuffer bgra = makePixelBuffer(left, PixelFormat::bgra8);
  // BGRA takes 4 bytes per pixel, so a 4-wide row is 16 bytes; the first pixel is the red input
  // with alpha 255.
  EXPECT_EQ(bgra.bytesPerRow(0), 16u);
  EXPECT_EQ(std::vector<uint8_t>(bgra.planeData(0), bgra.planeData(0) + 4), (std::vector<uint8_t>{0, 0, 255, 255}));
}

TEST(FrameSourcesTest, VideoMadeWithOpenCVIsDeliveredAsNV12AtThePacedTimes) {
  SourceHarness harness;
  const fs::path file = harness.camera.services.home() / "clip.avi";
  {
    // Five MJPG frames at 30 fps and 64x48, one per palette colour; the writer is closed when the
    // scope ends, so the file is complete before it is read.
    cv::VideoWriter writer(file.string(), cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 30, cv::Size(64, 48));
    ASSERT_TRUE(writer.isOpened());
    for (const cv::Scalar& colour : palette) writer.write(cv::Mat(48, 64, CV_8UC3, colour));
  }
  harness.use(file.string());
  harness.session->startRunning();
  // One step past the last frame lets the source reach its end.
  harness.run(static_cast<int>(palette.size()) + 1);
  const auto& samples = harness.delegate->samples;
  ASSERT_EQ(samples.size(), palette.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(samples[i].frameNumber, static_cast<int64_t>(i));
    // Frame i is due at (i+1)/30 s; the 1 microsecond tolerance absorbs rounding that fraction to
    // Duration.
    const auto due = std::chrono::duration<double>((i + 1) / 30.0);
    EXPECT_LE(std::chrono::abs(samples[i].timestamp - (ManualClock::defaultStart() +
                                                       std::chrono::duration_cast<Duration>(due))),
              std::chrono::microseconds(1));
    ASSERT_TRUE(samples[i].imageBuffer);
    const PixelBuffer& buffer = *samples[i].imageBuffer;
    EXPECT_EQ(buffer.format(), PixelFormat::nv12FullRange);
    EXPECT_EQ(buffer.width(), 64);
    EXPECT_EQ(buffer.height(), 48);
    // Luma at the centre pixel (row 24, column 32) within 6, as MJPG compression shifts colours.
    EXPECT_NEAR(buffer.planeData(0)[24 * 64 + 32], expectedLuma(palette[i]), 6);
  }
  EXPECT_FALSE(harness.session->isRunning()) << "the video ended";
  // A video that simply ends posts only start and stop, with no runtime error between them.
  EXPECT_EQ(harness.noticeNames(), (std::vector<std::string>{CaptureSession::didStartRunningNotification,
                                                            CaptureSession::didStopRunningNotification}));
}

// A 64x48 picture: grey, with a red 8x8 block at the top left.
cv::Mat markedPicture() {
  cv::Mat picture(48, 64, CV_8UC3, cv::Scalar(128, 128, 128));
  picture(cv::Rect(0, 0, 8, 8)).setTo(cv::Scalar(0, 0, 255));
  return picture;
}

// Reads bgra8 plane 0 with its row stride; byte 2 above 200 and byte 0 below 50 marks the red
// block, which grey 128 fails on both counts.
bool isRed(const PixelBuffer& buffer, int x, int y) {
  const uint8_t* pixel = buffer.planeData(0) + y * buffer.bytesPerRow(0) + x * 4;
  return pixel[2] > 200 && pixel[0] < 50;
}

TEST(ConnectionTest, RotationAndMirroringChangeTheDeliveredPixels) {
  struct Case {
    double angle;
    bool mirrored;
    int width, height;
    int redX, redY;  // a corner pixel that must be red
  };
  // The red block starts at the top left: 90 degrees swaps width and height and moves it to the
  // top right of 48x64, 180 to the bottom right, 270 to the bottom left; mirroring alone moves it
  // to the top right, and 90 with mirroring brings it back to the top left.
  const std::vector<Case> cases = {{0, false, 64, 48, 2, 2},   {90, false, 48, 64, 45, 2},
                                   {180, false, 64, 48, 61, 45}, {270, false, 48, 64, 2, 61},
                                   {0, true, 64, 48, 61, 2},     {90, true, 48, 64, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.angle << (c.mirrored ? " mirrored" : ""));
    SourceHarness harness(PixelFormat::bgra8);
    scripted(harness.device, true)->addFrame(makeFrame(markedPicture()));
    const auto connection = harness.output->connection();
    ASSERT_TRUE(connection);
    ASSERT_TRUE(connection->isVideoRotationAngleSupported(c.angle));
    connection->setVideoRotationAngle(c.angle);
    connection->setVideoMirrored(c.mirrored);
    harness.session->startRunning();
    harness.run(1);
    ASSERT_EQ(harness.delegate->samples.size(), 1u);
    const PixelBuffer& buffer = *harness.delegate->samples[0].imageBuffer;
    EXPECT_EQ(buffer.width(), c.width);
    EXPECT_EQ(buffer.height(), c.height);
    EXPECT_TRUE(isRed(buffer, c.redX, c.redY));
    // The diagonally opposite corner must not be red, so an unturned picture cannot pass.
    EXPECT_FALSE(isRed(buffer, c.width - 1 - c.redX, c.height - 1 - c.redY));
  }
}

TEST(ConnectionTest, LegacyOrientationFollowsTheRotationAngle) {
  // Strict mode throws on the unsupported 45 degrees, and orientation and angle stay in step:
  // portrait reads as 90, 180 as landscapeLeft, landscapeRight as 0.
  Connection connection(UsageMode::strict);
  EXPECT_FALSE(connection.isVideoRotationAngleSupported(45));
  EXPECT_THROW(connection.setVideoRotationAngle(45), CameraUsageError);
  connection.setVideoOrientation(VideoOrientation::portrait);
  EXPECT_EQ(connection.videoRotationAngle(), 90);
  connection.setVideoRotationAngle(180);
  EXPECT_EQ(connection.videoOrientation(), VideoOrientation::landscapeLeft);
  connection.setVideoOrientation(VideoOrientation::landscapeRight);
  EXPECT_EQ(connection.videoRotationAngle(), 0);
  connection.setPreferredVideoStabilizationMode(VideoStabilizationMode::cinematic);
  EXPECT_EQ(connection.preferredVideoStabilizationMode(), VideoStabilizationMode::cinematic);
}

TEST(FrameSourcesTest, ZoomIsACentreCropOfEverySource) {
  SourceHarness harness(PixelFormat::bgra8);
  // A 128x96 picture: blue border, green centre half (64x48).
  cv::Mat picture(96, 128, CV_8UC3, cv::Scalar(255, 0, 0));
  picture(cv::Rect(32, 24, 64, 48)).setTo(cv::Scalar(0, 255, 0));
  const fs::path file = harness.camera.services.home() / "still.png";
  ASSERT_TRUE(testing::fixtures::PictureFiles::writePNG(file, picture));
  // The 128x96 still is scaled to the 64x48 device, so the first frame's corner shows the blue
  // border.
  harness.use("still:" + file.string());
  harness.session->startRunning();
  harness.run(1);
  harness.device->lockForConfiguration();
  // Zoom 2 keeps the central half in each direction, the 64x48 green block, while the delivered
  // size stays 64 wide.
  harness.device->setVideoZoomFactor(2);
  harness.device->unlockForConfiguration();
  harness.run(1);
  ASSERT_EQ(harness.delegate->samples.size(), 2u);
  const auto corner = [](const PixelBuffer& b) { return std::vector<uint8_t>(b.planeData(0), b.planeData(0) + 3); };
  // The first three bgra8 bytes are blue, green, red, so 255, 0, 0 is the blue border.
  EXPECT_EQ(corner(*harness.delegate->samples[0].imageBuffer), (std::vector<uint8_t>{255, 0, 0})) << "the whole picture";
  EXPECT_EQ(corner(*harness.delegate->samples[1].imageBuffer), (std::vector<uint8_t>{0, 255, 0})) << "its centre";
  EXPECT_EQ(harness.delegate->samples[1].imageBuffer->width(), 64);
}

TEST(FrameSourcesTest, ImageSequencesFromAFolderOrAPattern) {
  SourceHarness harness;
  const fs::path folder = harness.camera.services.home() / "frames";
  fs::create_directories(folder);
  for (size_t i = 0; i < 3; ++i) {
    char name[32];
    // Names f001.png to f003.png, which both the folder and the printf-style pattern f%03d.png
    // match.
    std::snprintf(name, sizeof name, "f%03zu.png", i + 1);
    ASSERT_TRUE(testing::fixtures::PictureFiles::writePNG(folder / name, cv::Mat(48, 64, CV_8UC3, palette[i])));
  }
  for (const std::string& spec : {folder.string(), (folder / "f%03d.png").string()}) {
    SCOPED_TRACE(spec);
    // The same session is restarted with a new spec once the previous sequence has stopped it.
    harness.delegate->samples.clear();
    harness.use(spec);
    harness.session->startRunning();
    // Four steps for three pictures: the fourth finds the sequence ended and stops the session.
    harness.run(4);
    ASSERT_EQ(harness.delegate->samples.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
      EXPECT_NEAR(harness.delegate->samples[i].imageBuffer->planeData(0)[0], expectedLuma(palette[i]), 2);
    EXPECT_FALSE(harness.session->isRunning());
  }
  // The images-loop: prefix wraps around, so five steps give five samples and the session keeps
  // running.
  harness.use("images-loop:" + folder.string());
  harness.delegate->samples.clear();
  harness.session->startRunning();
  harness.run(5);
  EXPECT_EQ(harness.delegate->samples.size(), 5u);
  EXPECT_TRUE(harness.session->isRunning());
  harness.session->stopRunning();
}

TEST(FrameSourcesTest, BadSourcesStopTheSessionWithANotice) {
  SourceHarness harness;
  const fs::path home = harness.camera.services.home();
  fs::create_directories(home / "empty");
  fs::create_directories(home / "broken");
  ASSERT_TRUE(testing::fixtures::PictureFiles::writePNG(home / "broken" / "a.png", cv::Mat(48, 64, CV_8UC3, palette[0])));
  std::ofstream(home / "broken" / "b.png") << "not a picture";
  std::ofstream(home / "zero.avi") << "";
  std::ofstream(home / "junk.avi") << "RIFF junk that is no video";
  // Each fails at start: a missing folder, an empty folder, a missing video, a zero-byte and a
  // junk .avi, an undecodable still and an unknown prefix; the first notice is then a runtime
  // error, not a start.
  const std::vector<std::string> failsToStart = {(home / "missing").string() + "/",  (home / "empty").string(),
                                                 "video:" + (home / "missing.avi").string(),
                                                 (home / "zero.avi").string(), (home / "junk.avi").string(),
                                                 "still:" + (home / "broken" / "b.png").string(),
                                                 "tape:" + home.string()};
  for (const std::string& spec : failsToStart) {
    SCOPED_TRACE(spec);
    harness.notices.clear();
    harness.use(spec);
    harness.session->startRunning();
    harness.run(2);
    EXPECT_FALSE(harness.session->isRunning());
    ASSERT_FALSE(harness.notices.empty());
    EXPECT_EQ(harness.notices.front().name, CaptureSession::runtimeErrorNotification);
  }

  harness.notices.clear();
  harness.delegate->samples.clear();
  // In the broken folder a.png comes first and is delivered, then b.png fails mid-run, so the
  // notices are start, an error naming b.png, then stop.
  harness.use((home / "broken").string());
  harness.session->startRunning();
  harness.run(3);
  EXPECT_FALSE(harness.session->isRunning());
  EXPECT_EQ(harness.delegate->samples.size(), 1u);
  EXPECT_EQ(harness.noticeNames(), (std::vector<std::string>{CaptureSession::didStartRunningNotification,
                                                            CaptureSession::runtimeErrorNotification,
                                                            CaptureSession::didStopRunningNotification}));
  EXPECT_NE(harness.notices[1].userInfo["AVCaptureSessionErrorKey"].get<std::string>().find("b.png"), std::string::npos);
}

// A simulated camera without a frame source names the setting that gives it one, in
// its one error line and in the session's runtime error.
TEST(FrameSourcesTest, ACameraWithoutASourceNamesTheSettingThatGivesItOne) {
  SourceHarness harness;
  const testing::LogCapture log;
  // An empty factory leaves the device without a source; start then fails with one log line and
  // one runtime error, and no start or stop notice.
  harness.device->setFrameSource({});
  harness.session->startRunning();
  harness.run(1);
  EXPECT_FALSE(harness.session->isRunning());
  const std::string reason = harness.device->localizedName() +
                             " has no frame source (set QUELLORA_CAMERA_SOURCE to a picture, a folder of pictures, a "
                             "video file or v4l2:/dev/videoN)";
  EXPECT_EQ(log.messages("camera"), std::vector<std::string>{"Capture session cannot start: " + reason});
  ASSERT_EQ(harness.noticeNames(), std::vector<std::string>{CaptureSession::runtimeErrorNotification});
  EXPECT_EQ(harness.notices[0].userInfo["AVCaptureSessionErrorKey"].get<std::string>(), reason);
}

// No source reads BMP: a host that names one learns so when the session starts.
TEST(FrameSourcesTest, BmpSourcesAreRefusedByName) {
  SourceHarness harness;
  const fs::path home = harness.camera.services.home();
  // A 1 x 1 blue 24-bit BMP: file header, info header, one padded row.
  const std::vector<uint8_t> bmp{'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0,
                                 1, 0, 24, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 255, 0, 0, 0};
  fs::create_directories(home / "bitmaps");
  for (const fs::path& file : {home / "blue.bmp", home / "bitmaps" / "f001.BMP"}) {
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), std::streamsize(bmp.size()));
  }
  // A .bmp path is not counted as a picture file.
  EXPECT_FALSE(isPictureFile(home / "blue.bmp"));
  const std::string bitmap = (home / "blue.bmp").string();
  // Each spec names BMP data, as a bare path, a still, an image pattern with an uppercase
  // extension or a video loop, and each is refused at start with the same wording.
  for (const std::string& spec : {bitmap, "still:" + bitmap, "images:" + (home / "bitmaps" / "f%03d.BMP").string(),
                                  "video-loop:" + bitmap}) {
    SCOPED_TRACE(spec);
    harness.notices.clear();
    harness.use(spec);
    harness.session->startRunning();
    harness.run(1);
    EXPECT_FALSE(harness.session->isRunning());
    ASSERT_EQ(harness.noticeNames(), std::vector<std::string>{CaptureSession::runtimeErrorNotification});
    const auto error = harness.notices[0].userInfo["AVCaptureSessionErrorKey"].get<std::string>();
    EXPECT_NE(error.find("BMP pictures are not read: "), std::string::npos) << error;
  }
  harness.notices.clear();
  // A folder holding only BMP files counts as having no pictures, so its error differs from the
  // per-file refusal and no sample is delivered.
  harness.use((home / "bitmaps").string());
  harness.session->startRunning();
  harness.run(1);
  ASSERT_FALSE(harness.notices.empty());
  const auto error = harness.notices[0].userInfo["AVCaptureSessionErrorKey"].get<std::string>();
  EXPECT_EQ(error, "No PNG or JPEG pictures in " + (home / "bitmaps").string()) << "a folder of BMPs";
  EXPECT_TRUE(harness.delegate->samples.empty());
}

}  // namespace
}  // namespace Quellora::platform::camera
