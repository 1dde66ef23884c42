/*
 * Tests for images, symbols, colour assets and snapshots as drawn by the hosted screen. The
 * Bundles fixture writes PNG assets into a temporary kit bundle and host bundle and installs both
 * as the current services' bundles before each test; tests that add files call installBundles
 * again so the new files are seen. Each test builds a screen with ScreenHost, then checks node
 * frames found by id or image name and the colour of drawn pixels through near, which accepts only
 * opaque colours within a tolerance.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ratio>

#include <opencv2/core.hpp>

#include "platform/Services.h"
#include "platform/foundation/Bundle.h"
#include "platform/imaging/ImageCodec.h"
#include "platform/imaging/PixelStore.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/UIError.h"
#include "platform/ui/Views.h"
#include "testing/support/LogCapture.h"
#include "testing/support/TemporaryFolder.h"
#include "testing/support/TestServices.h"

using namespace Quellora::platform::ui;
using Quellora::Bytes;
using Quellora::platform::TimePoint;
namespace fs = std::filesystem;
namespace imaging = Quellora::platform::imaging;

namespace {
// A picture of `width` x `height` pixels in one BGRA colour, as PNG bytes.
Bytes pngOf(int width, int height, cv::Scalar bgra) {
  // The Mat is height rows by width columns, every pixel set to the BGRA scalar, then encoded;
  // pngOf(40, 20, red) is a 40 x 20 opaque red PNG.
  return *imaging::ImageCodec::encodePNG(imaging::Image(imaging::makeBitmap(cv::Mat(height, width, CV_8UC4, bgra))));
}

void write(const fs::path& path, const Bytes& bytes) {
  // Parent folders are created first, so nested asset paths such as Assets/sub can be written.
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// OpenCV order is blue, green, red, alpha, so red has its 255 in the third place.
const cv::Scalar red{0, 0, 255, 255}, blue{255, 0, 0, 255}, green{0, 255, 0, 255};

// Each channel must lie within the tolerance and alpha above 0.99, so a half-transparent pixel
// never matches.
bool near(const ColorComponents& c, double r, double g, double b, double tolerance = 0.06) {
  return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance && std::abs(c.b - b) <= tolerance &&
         c.a > 0.99;
}

// Used in failure messages to show the colour a pixel actually had.
std::string show(const ColorComponents& c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

Point centre(const Rect& r) { return {r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2}; }

// Test services with a kit bundle and a host bundle in temporary folders.
class Bundles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The @2x name marks a 40 x 20 picture at scale 2.
    write(kit() / "Assets" / "logo@2x.png", pngOf(40, 20, red));
    write(host() / "Assets" / "badge.png", pngOf(40, 20, blue));
    write(host() / "Assets" / "green.png", pngOf(10, 10, green));
    write(host() / "Assets" / "red.png", pngOf(10, 10, red));
    // A black disc on clear pixels, for template rendering.
    cv::Mat disc(40, 40, CV_8UC4, cv::Scalar(0, 0, 0, 0));
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 40; ++x) {
        // Pixels whose centres lie less than 16 from the middle of the 40 x 40 picture become
        // opaque black; the rest stay clear, giving a disc for the template tests.
        if (std::hypot(x - 19.5, y - 19.5) < 16) disc.at<cv::Vec4b>(y, x) = {0, 0, 0, 255};
      }
    }
    write(host() / "Assets" / "disc.png", *imaging::ImageCodec::encodePNG(imaging::Image(imaging::makeBitmap(disc))));
    // Bundles are installed only after their files exist.
    installBundles();
  }

  // Points the current services at fresh Bundle objects for the kit and host folders; calling it
  // again after writing more files makes those files visible.
  void installBundles() {
    auto& services = Quellora::platform::Services::current();
    services.setKitBundle(std::make_shared<const Quellora::platform::Bundle>(kit()));
    services.setMainBundle(std::make_shared<const Quellora::platform::Bundle>(host()));
  }

  fs::path kit() const { return folder_.path() / "kit"; }
  fs::path host() const { return folder_.path() / "host"; }
  fs::path root() const { return folder_.path(); }

  // Supplies the Services::current() that installBundles changes.
  Quellora::testing::TestServices services_;
  Quellora::testing::TemporaryFolder folder_;
};

// Stacks views down the left edge, 10 apart, in a frame filling the screen and aligned top-left,
// so each keeps its own size.
View placed(std::vector<View> views) {
  return VStack({.alignment = Alignment::leading(), .spacing = 10}, std::move(views))
      .frame({.maxWidth = INFINITY, .maxHeight = INFINITY, .alignment = Alignment::topLeading()});
}
}  // namespace

TEST_F(Bundles, AssetsLoadFromBothBundlesAndTheScaleSetsThePointSize) {
  ScreenHost host(placed({Image::kitAsset("logo").testId("logo"), Image::hostAsset("badge").testId("badge")}));
  const NodeRef logo = host.find(byId("logo")).one(), badge = host.find(byImage("badge")).one();
  EXPECT_EQ(logo.frame().size, (Size{20, 10})) << "@2x halves the pixel size";
  EXPECT_EQ(badge.frame().size, (Size{40, 20}));
  EXPECT_EQ(logo.imageSource(), "kitAsset:logo");
  EXPECT_EQ(badge.imageSource(), "hostAsset:badge");
  // At each image's centre the pixel shows its fill: red for the kit logo, blue for the host
  // badge.
  EXPECT_TRUE(near(host.pixel(centre(logo.frame()).x, centre(logo.frame()).y), 1, 0, 0));
  EXPECT_TRUE(near(host.pixel(centre(badge.frame()).x, centre(badge.frame()).y), 0, 0, 1));
}

TEST_F(Bundles, HostImageNamesAreKeysInTheIndexNeverPaths) {
  // Files a name could only reach as a path: outside Assets, in a subfolder, hidden, or behind a
  // symlink leading outside the bundle.
  write(root() / "outside.png", pngOf(10, 10, red));
  write(host() / "Assets" / "sub" / "inner.png", pngOf(10, 10, red));
  write(host() / "Assets" / ".hidden.png", pngOf(10, 10, red));
  fs::create_symlink(root() / "outside.png", host() / "Assets" / "linked.png");
  installBundles();
  Quellora::testing::LogCapture log;
  // Names with parent steps, either separator, a leading dot, the symlinked file and one that does
  // not exist; none is a key in the host index, so each gives an empty image.
  const char* names[] = {"../outside", "../../outside", "sub/inner", "sub\\inner", ".hidden", "linked", "missing"};
  std::vector<View> views;
  for (const char* name : names) views.push_back(Image::hostAsset(name).testId(name));
  ScreenHost host(placed(std::move(views)));
  for (const char* name : names) {
    EXPECT_EQ(host.find(byId(name)).one().frame().size, (Size{0, 0})) << name;
  }
  // The refusals are logged on the ui channel.
  EXPECT_FALSE(log.messages("ui").empty());
}

TEST_F(Bundles, BrokenPicturesGiveAnEmptyImageAndALoggedError) {
  const Bytes whole = pngOf(20, 20, red);
  // The first half of a valid PNG.
  write(host() / "Assets" / "truncated.png", Bytes(whole.begin(), whole.begin() + long(whole.size() / 2)));
  Bytes corrupt = whole;
  // Flips bits in every third byte from offset 40 on, past the PNG signature and header chunk, so
  // the header still reads but the data is damaged.
  for (size_t i = 40; i < corrupt.size(); i += 3) corrupt[i] ^= 0x5a;
  write(host() / "Assets" / "corrupt.png", corrupt);
  // A JPEG start-of-image marker followed by junk.
  write(host() / "Assets" / "garbage.jpg", Bytes{0xff, 0xd8, 0xff, 0xe0, 1, 2, 3, 4, 5});
  // A header claiming 100000 x 100000 pixels: over the codec's pixel cap.
  Bytes huge = whole;
  // Offsets 16 and 20 hold the PNG header's big-endian width and height, each set here to
  // 0x000186a0.
  for (int i : {16, 20}) {
    huge[size_t(i)] = 0, huge[size_t(i) + 1] = 0x01, huge[size_t(i) + 2] = 0x86, huge[size_t(i) + 3] = 0xa0;
  }
  write(host() / "Assets" / "huge.png", huge);
  installBundles();
  Quellora::testing::LogCapture log;
  const char* names[] = {"truncated", "corrupt", "garbage", "huge"};
  std::vector<View> views;
  // Each broken image is resizable inside a 50 x 50 frame, so the outer frame keeps its size even
  // when the image is empty.
  for (const char* name : names) views.push_back(Image::hostAsset(name).resizable().frame({.width = 50, .height = 50}).testId(name));
  ScreenHost host(placed(std::move(views)));
  for (const char* name : names) {
    SCOPED_TRACE(name);
    // The image node is empty, while the frame around it is 50 x 50 and shows only the white
    // background at its centre.
    const Rect frame = host.find(byImage(name)).one().frame();
    EXPECT_EQ(frame.size, (Size{0, 0}));
    const Rect outer = host.find(byId(name)).one().frame();
    EXPECT_TRUE(near(host.pixel(centre(outer).x, centre(outer).y), 1, 1, 1));
  }
  // At least one logged error per broken picture.
  EXPECT_GE(log.messages("ui").size(), 4u);
}

TEST_F(Bundles, ResizableImagesFitAndFillTheirAspectRatio) {
  ScreenHost host(placed({
      Image::hostAsset("badge").resizable().aspectRatio(std::nullopt, false).frame({.width = 100, .height = 100}).testId("fit"),
      Image::hostAsset("badge").resizable().aspectRatio(std::nullopt, true).frame({.width = 100, .height = 100}).testId("fill"),
      Image::hostAsset("badge").resizable().frame({.width = 30, .height = 70}).testId("stretch"),
  }));
  // Finds the badge inside the framed node with the given id, since the same asset appears three
  // times.
  auto image = [&](const char* id) { return host.find(byImage("badge").within(host.find(byId(id)).one())).one(); };
  // The 40 x 20 badge has ratio 2: fitting 100 x 100 gives 100 x 50, filling gives 200 x 100, and
  // without aspectRatio it stretches to exactly 30 x 70.
  EXPECT_EQ(image("fit").frame().size, (Size{100, 50}));
  EXPECT_EQ(image("fill").frame().size, (Size{200, 100}));
  EXPECT_EQ(image("stretch").frame().size, (Size{30, 70}));
  const Rect stretched = image("stretch").frame();
  // A point near the stretched image's bottom-left corner is still blue, so the picture covers the
  // whole stretched frame.
  EXPECT_TRUE(near(host.pixel(stretched.origin.x + 2, stretched.origin.y + 68), 0, 0, 1));
}

TEST_F(Bundles, TemplateImagesAndSymbolsDrawInTheirTint) {
  ScreenHost host(placed({
      Image::hostAsset("disc").renderingMode(ImageRenderingMode::template_).foregroundColor(Color::blue()).testId("template"),
      Image::hostAsset("disc").testId("original"),
      Image::symbol("checkmark.circle.fill").font(Font::system(40)).foregroundColor(Color::red()).testId("symbol"),
      Button(Image::symbol("circle").font(Font::system(40)), [] {}).tint(Color::rgb(0, 0.6, 0)).testId("button"),
  }));
  auto centreOf = [&](const char* id) { return centre(host.find(byId(id)).one().frame()); };
  // Centres of the template disc, the original disc and the filled symbol.
  const Point t = centreOf("template"), o = centreOf("original"), s = centreOf("symbol");
  // The template disc draws in its foreground colour rather than its own black.
  EXPECT_TRUE(near(host.pixel(t.x, t.y), 0, 0.478, 1)) << show(host.pixel(t.x, t.y));
  EXPECT_TRUE(near(host.pixel(t.x - 19, t.y - 19), 1, 1, 1)) << "clear pixels stay clear";
  EXPECT_TRUE(near(host.pixel(o.x, o.y), 0, 0, 0)) << "an original image keeps its colours";
  // The filled circle in red, with the check mark cut out of it.
  EXPECT_TRUE(near(host.pixel(s.x - 14, s.y - 6), 1, 0.231, 0.188)) << show(host.pixel(s.x - 14, s.y - 6));
  // The button's ring symbol takes the button's green tint: 1.5 points inside its left edge is
  // green, while its hollow centre stays white.
  const Rect ring = host.find(byImage("circle")).one().frame();
  EXPECT_TRUE(near(host.pixel(ring.origin.x + 1.5, centre(ring).y), 0, 0.6, 0)) << show(host.pixel(ring.origin.x + 1.5, centre(ring).y));
  EXPECT_TRUE(near(host.pixel(centre(ring).x, centre(ring).y), 1, 1, 1));
}

TEST_F(Bundles, SymbolsAreSizedByTheFontAndUnknownOnesAreEmpty) {
  // Every listed symbol must exist; an unknown name is checked separately below.
  const char* names[] = {"checkmark", "checkmark.circle", "checkmark.circle.fill", "xmark.circle.fill",
                         "exclamationmark.triangle", "exclamationmark.triangle.fill", "exclamationmark.circle.fill",
                         "info.circle.fill", "chevron.left", "chevron.compact.up", "chevron.compact.down",
                         "chevron.compact.left", "chevron.compact.right", "camera.fill", "rectangle.landscape.rotate",
                         "circle", "faceid", "lock"};
  std::vector<View> views;
  for (const char* name : names) views.push_back(Image::symbol(name));
  views.push_back(Image::symbol("no.such.symbol").testId("unknown"));
  ScreenHost host(HStack({VStack({.spacing = 4}, std::move(views)).font(Font::system(20)), Spacer()})
                      .frame({.maxWidth = INFINITY, .maxHeight = INFINITY, .alignment = Alignment::topLeading()}));
  // The render is also written as symbols.png under QUELLORA_SNAPSHOT_DIR for viewing.
  const Snapshot shot = host.render();
  fs::create_directories(QUELLORA_SNAPSHOT_DIR);
  shot.writePNG(fs::path(QUELLORA_SNAPSHOT_DIR) / "symbols.png");
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const Rect frame = host.find(byImage(name)).one().frame();
    // The enclosing font of size 20 sets each symbol's height.
    EXPECT_DOUBLE_EQ(frame.size.height, 20);
    EXPECT_GT(frame.size.width, 0);
    int inked = 0;
    // Samples every half point across the frame, four samples a square point, counting dark ones
    // as ink; more than 20 means the symbol drew something.
    for (double y = frame.origin.y; y < frame.origin.y + frame.size.height; y += 0.5) {
      for (double x = frame.origin.x; x < frame.origin.x + frame.size.width; x += 0.5) {
        if (shot.pixel(x, y).r < 0.5) ++inked;
      }
    }
    EXPECT_GT(inked, 20);
  }
  // An unknown symbol lays out with no size.
  EXPECT_EQ(host.find(byId("unknown")).one().frame().size, (Size{0, 0}));
  EXPECT_EQ(host.find(byImage("chevron.left")).one().frame().size, (Size{12, 20}));
}

TEST_F(Bundles, AnimatedImagesShowTheFrameOfTheClockTime) {
  // Three frames of 0.5 s each: red, green and the blue badge, resized to 40 x 40.
  ScreenHost host(placed({Image::animated({Image::hostAsset("red"), Image::hostAsset("green"), Image::hostAsset("badge")}, 0.5)
                              .resizable()
                              .frame({.width = 40, .height = 40})
                              .testId("spinner")}));
  const Point c = centre(host.find(byId("spinner")).one().frame());
  struct Step {
    double advance;
    double r, g, b;
  };
  // Frame ⌊t / 0.5⌋ mod 3 at t = 0, 0.49, 0.5, 1.2, 1.6 and 2.2.
  const Step steps[] = {{0, 1, 0, 0}, {0.49, 1, 0, 0}, {0.01, 0, 1, 0}, {0.7, 0, 0, 1}, {0.4, 1, 0, 0}, {0.6, 0, 1, 0}};
  double t = 0;
  for (const Step& step : steps) {
    host.advance(step.advance);
    t += step.advance;
    EXPECT_TRUE(near(host.pixel(c.x, c.y), step.r, step.g, step.b)) << "t = " << t << " " << show(host.pixel(c.x, c.y));
  }
}

// A drawing tells when it first changes: frames taking turns at their next frame, a
// spinner at its next step (8 a second, on the clock's eighths of a second), one
// picture never; to the microsecond, as times are reckoned in seconds. Drawn a
// microsecond before that time the picture is the same, drawn then it differs.
TEST_F(Bundles, ADrawingTellsWhenWhatItDrewFirstChanges) {
  using std::chrono::microseconds;
  using Eighths = std::chrono::duration<long long, std::ratio<1, 8>>;
  const Image turns = Image::animated({Image::hostAsset("red"), Image::hostAsset("green")}, 0.5);
  // Every expected time below is an offset from this clock reading.
  const TimePoint made = services_.clock().now();
  // 0.6 s after made the two-frame image shows its second frame, which lasts until made + 1 s.
  const TimePoint afterTheSecondFrame = made + std::chrono::milliseconds(600);
  // The time in whole eighths of a second, truncated, plus one is the next eighth boundary; 3.6 s
  // is 28 eighths, so the next is 29, at 3.625 s.
  const TimePoint nextEighth{std::chrono::duration_cast<Eighths>(afterTheSecondFrame.time_since_epoch()) + Eighths(1)};
  const struct {
    const char* name;
    View view;
    std::optional<TimePoint> firstChange;  // drawn at made + 0.6 s
  } cases[] = {
      {"frames taking turns", View(turns), made + std::chrono::seconds(1)},
      {"frames taking turns under a shadow", View(turns).shadow(4, 2, 2), made + std::chrono::seconds(1)},
      {"a spinner", ProgressView(), nextEighth},
      {"one frame", View(Image::animated({Image::hostAsset("red")}, 0.5)), std::nullopt},
      {"a still picture", View(Image::hostAsset("red")), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenHost host(placed({c.view}));
    // Every case is drawn at the same time, and nextChange reports when that drawing first stops
    // matching.
    const Snapshot drawn = host.render(afterTheSecondFrame);
    const std::optional<TimePoint> change = drawn.nextChange();
    ASSERT_EQ(change.has_value(), c.firstChange.has_value());
    // Cases with no expected change only need both sides to agree there is none.
    if (!change) continue;
    EXPECT_LE(std::chrono::abs(*change - *c.firstChange), microseconds(1));
    // Rendering one microsecond earlier must give identical pixels and rendering at the change
    // must not, so the reported time is neither early nor late.
    EXPECT_EQ(host.render(*change - microseconds(1)).rgba(), drawn.rgba()) << "just before the change";
    EXPECT_NE(host.render(*change).rgba(), drawn.rgba()) << "at the change";
  }
}

TEST_F(Bundles, BitmapsAndFilesDrawAtTheirScale) {
  // A 30 x 10 green bitmap at scale 2 lays out as 15 x 5 points; the red.png file loads at scale 1
  // as 10 x 10.
  auto bitmap = std::make_shared<const imaging::Bitmap>(imaging::makeBitmap(cv::Mat(10, 30, CV_8UC4, green)));
  const fs::path file = host() / "Assets" / "red.png";
  ScreenHost host(placed({Image::bitmap(bitmap, 2).testId("bitmap"), Image::file(file).testId("file")}));
  EXPECT_EQ(host.find(byId("bitmap")).one().frame().size, (Size{15, 5}));
  EXPECT_EQ(host.find(byId("file")).one().frame().size, (Size{10, 10}));
  const Point b = centre(host.find(byId("bitmap")).one().frame());
  EXPECT_TRUE(near(host.pixel(b.x, b.y), 0, 1, 0));
}

TEST_F(Bundles, ColourSetsResolveWhenDrawnAndMissingOnesAreAbsent) {
  // The kit set has a hex colour, a component colour and a malformed short hex; the host set has
  // brand with alpha 0x80.
  std::ofstream(kit() / "Assets" / "Colors.json") << R"({"brand": "#336699", "accent": {"red": 1, "green": 0.5, "blue": 0}, "bad": "#12"})";
  std::ofstream(host() / "Assets" / "Colors.json") << R"({"brand": "#FF000080"})";
  installBundles();
  const auto kitBrand = Color::kitAsset("brand").components();
  ASSERT_TRUE(kitBrand);
  // #336699 gives r = 0x33 / 255 = 0.2 and b = 0x99 / 255 = 0.6.
  EXPECT_NEAR(kitBrand->r, 0x33 / 255.0, 1e-9);
  EXPECT_NEAR(kitBrand->b, 0x99 / 255.0, 1e-9);
  // opacity(0.5) on the opaque accent yields alpha 0.5 with its colour channels unchanged.
  EXPECT_EQ(Color::kitAsset("accent").opacity(0.5).components(), (ColorComponents{1, 0.5, 0, 0.5}));
  EXPECT_NEAR(Color::named("brand").components()->a, 128 / 255.0, 1e-9) << "the host's set comes first";
  // A system name resolves without any asset set.
  EXPECT_EQ(Color::named("systemBackground").components(), (ColorComponents{1, 1, 1, 1}));
  // The malformed hex, a name only the kit set has when asked of the host, and a path-like name
  // all give no components.
  EXPECT_FALSE(Color::kitAsset("bad").components());
  EXPECT_FALSE(Color::hostAsset("accent").components());
  EXPECT_FALSE(Color::named("../brand").components());
  ScreenHost host(placed({View(Color::kitAsset("brand")).frame({.width = 20, .height = 20}).testId("brand"),
                          View(Color::hostAsset("nothing")).frame({.width = 20, .height = 20}).testId("missing")}));
  const Point b = centre(host.find(byId("brand")).one().frame()), m = centre(host.find(byId("missing")).one().frame());
  EXPECT_TRUE(near(host.pixel(b.x, b.y), 0.2, 0.4, 0.6));
  // A missing colour draws nothing, leaving the white background.
  EXPECT_TRUE(near(host.pixel(m.x, m.y), 1, 1, 1));
}

TEST_F(Bundles, SnapshotsArePNGsAtScaleTwoOverTheSystemBackground) {
  // Half-transparent red, 20 x 10 points.
  ScreenHost host(placed({View(Color::rgb(1, 0, 0, 0.5)).frame({.width = 20, .height = 10})}));
  const fs::path file = root() / "frame.png";
  // snapshot writes a PNG file, read back and decoded below.
  host.snapshot(file);
  std::ifstream in(file, std::ios::binary);
  const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto decoded = imaging::ImageCodec::decode(bytes);
  ASSERT_TRUE(decoded);
  const auto bitmap = decoded->renderedBitmap();
  // The PNG has two pixels per point in each direction.
  EXPECT_EQ(bitmap->width(), int(host.screen().size.width * 2));
  EXPECT_EQ(bitmap->height(), int(host.screen().size.height * 2));
  auto bgra = [&](int x, int y) { return bitmap->bytes() + size_t(y) * bitmap->bytesPerRow() + size_t(x) * 4; };
  // Half-transparent red over white at (5, 59 + 5) points, white beside it; all opaque.
  const uint8_t* over = bgra(10, 2 * (59 + 5));
  EXPECT_NEAR(over[2], 255, 1);
  EXPECT_NEAR(over[1], 128, 2);
  EXPECT_EQ(over[3], 255);
  const uint8_t* beside = bgra(2 * 30, 2 * (59 + 5));
  // Beside the square all three colour bytes are 255: plain white.
  EXPECT_EQ(beside[0] + beside[1] + beside[2], 3 * 255);
  // A path into a folder that does not exist makes snapshot throw UIError.
  EXPECT_THROW(host.snapshot(root() / "no such folder" / "frame.png"), UIError);
}
