/*
 * Renders the shared UI components into a folder of PNGs with an HTML index, on a manual clock so
 * timed parts are captured at exact moments. writeComponentGallery first installs a ManualClock
 * and main and global queues on the shared services, which every ScreenHost made afterwards runs
 * on. Gallery snapshots each hosted view and collects one figure per shot. Static parts are shot
 * as soon as they are hosted, the success flash and the GIF by advancing their host to set times,
 * the status components after each entry's prepare step, and the orientation label after the
 * device orientation changes under it; the index is written last, once every figure is collected.
 */
#include "ComponentGallery.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <vector>

#include "components/ActivityLoader.h"
#include "components/AnimatedGIFOverlay.h"
#include "components/ArrowView.h"
#include "components/AutoCustomAlertView.h"
#include "components/CustomBackButtonView.h"
#include "components/CustomDocumentOverlay.h"
#include "components/CustomInfoButton.h"
#include "components/DetectOrientation.h"
#include "components/DocumentCaptureSuccessView.h"
#include "components/DocumentRecaptureNotificationView.h"
#include "components/GetStartedButtonView.h"
#include "components/GoNextButtonView.h"
#include "components/SuccessImageComponent.h"
#include "platform/Services.h"
#include "platform/device/DeviceOrientationProvider.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/ManualClock.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/HostedNode.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"
#include "StatusComponentsDemo.h"
#include "testing/support/TemporaryFolder.h"

namespace QuelloraHost {

using namespace Quellora;
using namespace Quellora::platform::ui;
using platform::DeviceOrientation;

namespace {

// The names accepted for the orientation argument, also used in the orientation shot's caption.
const std::map<std::string, DeviceOrientation> orientations = {
    {"unknown", DeviceOrientation::unknown},         {"portrait", DeviceOrientation::portrait},
    {"portraitUpsideDown", DeviceOrientation::portraitUpsideDown}, {"landscapeLeft", DeviceOrientation::landscapeLeft},
    {"landscapeRight", DeviceOrientation::landscapeRight}, {"faceUp", DeviceOrientation::faceUp},
    {"faceDown", DeviceOrientation::faceDown}};

// Reverse lookup by linear scan; a value with no entry reads as "unknown".
std::string nameOf(DeviceOrientation orientation) {
  for (const auto& [name, value] : orientations) {
    if (value == orientation) return name;
  }
  return "unknown";
}

// A component on the camera-like dark backdrop the capture screens have, or on white.
View onBackdrop(View content, bool dark) {
  // The colour ignores safe areas, so the whole snapshot shows the backdrop with the component on
  // top of it.
  return ZStack({View(dark ? Color::rgb(0.12, 0.14, 0.18) : Color::white()).ignoresSafeArea(), std::move(content)});
}

// A fixed binding, for components that take one and should be drawn in that state with nothing
// able to change it.
Binding<bool> always(bool value) { return Binding<bool>::constant(value); }

struct OrientationLabel {
  // The orientation lives in view state under "orientation", so it persists between body calls;
  // detectOrientation is given its binding, and the text is rebuilt from its current value each
  // time.
  View body(Ctx& ctx) const {
    auto orientation = ctx.state<DeviceOrientation>("orientation", DeviceOrientation::unknown);
    return detectOrientation(Text::verbatim("Device orientation: " + nameOf(orientation.get())).font(Font::textStyle(TextStyle::title3)),
                             orientation.binding());
  }
};

struct GetStartedSample {
  View body(Ctx& ctx) const {
    // Shows the button's bound flag under it, so a shot tells whether the flag is set.
    auto started = ctx.state<bool>("started", false);
    return VStack({View(GetStartedButtonView{started.binding(), "Get started"}),
                   Text::verbatim(started.get() ? "flag: on" : "flag: off").foregroundColor(Color::white())});
  }
};

class Gallery {
 public:
  // The output folder is created up front so snapshots can be written into it.
  explicit Gallery(std::filesystem::path out) : out_(std::move(out)) { std::filesystem::create_directories(out_); }

  // Each shot both writes the PNG and appends its figure, so the index lists shots in the order
  // they were taken.
  void shot(ScreenHost& host, const std::string& name, const std::string& caption) {
    host.snapshot(out_ / (name + ".png"));
    std::printf("wrote %s\n", (out_ / (name + ".png")).c_str());
    figures_ += "<figure><img src=\"" + name + ".png\" width=\"262\"><figcaption>" + caption + "</figcaption></figure>";
  }

  // Shoots a view as soon as it is hosted, without running the host first; parts that need time or
  // queued work use shot on a host of their own.
  void still(View view, const std::string& name, const std::string& caption) {
    ScreenHost host(std::move(view));
    shot(host, name, caption);
  }

  // Writes only the figures collected so far; anything shot after this call is not in the index.
  void writeIndex() const {
    std::ofstream(out_ / "index.html")
        << "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Quellora components</title><style>"
           "body{display:flex;flex-wrap:wrap;gap:16px;font-family:sans-serif}figure{margin:0;width:262px}"
           "img{border:1px solid #ccc}</style></head><body>"
        << figures_ << "</body></html>\n";
  }

 private:
  std::filesystem::path out_;
  std::string figures_;
};

void drawButtons(Gallery& gallery) {
  // Designated initializers must follow GoNextButtonView's field declaration order, so fields left
  // out keep their defaults and the listed fields cannot be reordered.
  gallery.still(onBackdrop(View(GoNextButtonView{.buttonLabel = "Continue", .action = [] {}}), false), "action-button-enabled",
                "Action button");
  gallery.still(onBackdrop(View(GoNextButtonView{.buttonLabel = "Continue", .isDisabled = true, .action = [] {}}), false),
                "action-button-disabled", "Action button, disabled");
  gallery.still(onBackdrop(View(GoNextButtonView{.buttonLabel = "Go back", .isSecondary = true, .action = [] {}}), false),
                "action-button-secondary", "Action button, secondary");
  // The bar draws on the screen's own background: its title is in the scheme's text colour on it.
  gallery.still(onBackdrop(VStack({View(CustomBackButtonView{std::nullopt, [] {}}), Spacer()}), true), "back-bar-word",
                "Back bar without a title");
  gallery.still(onBackdrop(VStack({View(CustomBackButtonView{"Approve sign-in", [] {}}), Spacer()}), true),
                "back-bar-title", "Back bar with a title");
  gallery.still(onBackdrop(View(GetStartedSample{}), true), "get-started", "Get-started button (white, no fill)");
}

void drawCaptureParts(Gallery& gallery) {
  gallery.still(onBackdrop(VStack({View(CustomInfoButton("Hold your ID inside the frame", false)), Spacer()}), true),
                "info-banner-short", "Info banner");
  gallery.still(onBackdrop(VStack({View(CustomInfoButton("Move the passport closer until the whole page, its photo and "
                                                          "both machine-readable lines fit inside the corner marks",
                                                          true)),
                                   Spacer()}),
                           true),
                "info-banner-long", "Info banner, long label shrinks then cuts");
  gallery.still(onBackdrop(View(CustomDocumentOverlay{Overlay{-270, 385, -125, 226}}), true), "corner-frame-id",
                "Document corners, ID card margins");
  // `direction` is both the value ArrowView takes and the suffix of the file and caption, as in
  // arrow-Up.png.
  for (const std::string direction : {"Up", "Left"}) {
    gallery.still(onBackdrop(View(ArrowView{Color::white(), direction}), true), "arrow-" + direction, "Arrow " + direction);
  }
  gallery.still(onBackdrop(View(SuccessImageComponent{}), false), "success-image", "Success image (host bundle)");
  gallery.still(onBackdrop(View(DocumentRecaptureNotificationView{DocumentRecaptureType::passportMRZError, [] {}, [] {}}), false),
                "recapture-prompt", "Recapture prompt");
  gallery.still(onBackdrop(View(AutoCustomAlertView{"Saved to your documents", always(true)}), false), "alert-message",
                "Alert message");
  gallery.still(onBackdrop(VStack({Text::verbatim("Uploading..."), View(ActivityLoader{always(true)})}), false),
                "activity-loader", "Activity loader");
}

void drawFlash(Gallery& gallery) {
  int completions = 0;
  // The view's completion callback counts its calls; the count marks captions and is printed after
  // the timeline.
  ScreenHost host(View(DocumentCaptureSuccessView{[&] { ++completions; }, "front"}));
  double at = 0;
  // Steps are absolute times and the host advances by the gap from the previous one, so going from
  // 0.6 to 1.5 advances 0.9 s and each shot lands exactly at its step.
  for (double step : {0.0, 0.3, 0.6, 1.5, 1.65, 1.8}) {
    host.advance(step - at);
    at = step;
    char name[32];
    std::snprintf(name, sizeof name, "flash-%.2fs", step);
    // `name + 6` skips "flash-", giving captions such as "Success flash at 0.30s".
    gallery.shot(host, name, std::string("Success flash at ") + (name + 6) + (completions ? ", done" : ""));
  }
  // Advances well past the last step, to 3.8 s in all, so a completion still pending has run
  // before the count is printed.
  host.advance(2.0);
  std::printf("success flash completed %d time(s)\n", completions);
}

void drawGif(Gallery& gallery) {
  ScreenHost host(onBackdrop(View(AnimatedGIFOverlay{"sample_animation"}).frame({.width = 200, .height = 200}), false));
  // The GIF is drawn by the ImageView inside the single "Hosted" node; both reference casts throw
  // std::bad_cast if the node or its view is of another kind.
  auto& image = dynamic_cast<ImageView&>(*dynamic_cast<HostedNode&>(host.find(byKind("Hosted")).one().node()).view);
  // Decoded on a worker of the global queue; installed when the main queue runs.
  platform::Services::current().mainQueue()->runUntil([&] { return !image.animationImages.empty(); });
  // Frame count and cycle length are read only after the wait above, so they describe the decoded
  // GIF.
  std::printf("GIF: %zu frames, %.2f s a cycle\n", image.animationImages.size(), image.animationDuration);
  double at = 0;
  // The same absolute-step scheme as the flash, over the first three quarters of a second; `name +
  // 4` skips "gif-".
  for (double step : {0.0, 0.25, 0.5, 0.75}) {
    host.advance(step - at);
    at = step;
    char name[32];
    std::snprintf(name, sizeof name, "gif-%.2fs", step);
    gallery.shot(host, name, std::string("Animated GIF at ") + (name + 4));
  }
}
}  // namespace

int writeComponentGallery(const std::filesystem::path& out, const std::optional<std::string>& orientation) {
  // No orientation given means landscapeLeft; a name not in the table returns 2 before anything is
  // drawn.
  const auto wanted = orientations.find(orientation.value_or("landscapeLeft"));
  if (wanted == orientations.end()) {
    std::fprintf(stderr, "unknown orientation %s\n", orientation->c_str());
    return 2;
  }
  auto& services = platform::Services::current();
  // Both queues share this manual clock, so timed work moves only when a host is advanced; they
  // are installed before any ScreenHost is made, and drawGif's decoding runs on the global one.
  auto clock = std::make_shared<platform::ManualClock>();
  services.setClock(clock);
  services.setMainQueue(platform::RunLoopQueue::create("main", clock));
  services.setGlobalQueue(platform::ConcurrentQueue::create("global", clock, 2));

  Gallery gallery(out);
  // The draw steps run in this order and each appends to the gallery, which fixes the order of the
  // index.
  drawButtons(gallery);
  drawCaptureParts(gallery);
  drawFlash(gallery);
  drawGif(gallery);
  {
    // The status components get a temporary home folder that is removed when this block ends,
    // after their shots are taken.
    const Quellora::testing::TemporaryFolder home("quellora-gallery");
    for (auto& entry : statusComponentEntries(home.path())) {
      // Each entry is prepared just before its view is shot.
      entry.prepare();
      gallery.still(entry.view, entry.name, entry.caption);
    }
  }
  {
    // The device lies another way first, so that turning it to any orientation (the one it starts in too) is a change.
    services.deviceOrientation()->setOrientation(wanted->second == DeviceOrientation::faceDown ? DeviceOrientation::faceUp
                                                                                              : DeviceOrientation::faceDown);
    // The label is hosted and settled while the device lies the other way, then the wanted
    // orientation is set and the host settled again, so the shot shows the label after a change.
    ScreenHost host(onBackdrop(View(OrientationLabel{}), false));
    host.runUntilIdle();
    services.deviceOrientation()->setOrientation(wanted->second);
    host.runUntilIdle();
    gallery.shot(host, "orientation", "Orientation label after the device turned " + wanted->first);
    // Prints the label's final text, taken from the one Text node in the host.
    std::printf("orientation label: %s\n", host.find(byKind("Text")).one().text().c_str());
  }
  gallery.writeIndex();
  return 0;
}

}  // namespace QuelloraHost
