#include "quellora/QuelloraScreen.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "platform/Services.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/View.h"
#include "quellora/Error.h"
#include "quellora/MainQueue.h"

namespace Quellora {

using namespace platform::ui;

namespace {
constexpr double kMaximumScale = 8;

ScreenHostOptions optionsFor(QuelloraScreen::Size size) {
  if (!(std::isfinite(size.width) && std::isfinite(size.height) && size.width > 0 && size.height > 0)) {
    throw std::invalid_argument("QuelloraScreen: the size must be positive points");
  }
  if (auto missing = platform::Services::current().kitResourcesMissing()) throw Error("QuelloraScreen: " + *missing);
  ScreenHostOptions options;
  options.size = platform::ui::Size{size.width, size.height};
  // A window loop never waits for the screens' background work: what it posts runs in a later turn.
  options.taskWait = std::chrono::milliseconds(0);
  return options;
}

std::shared_ptr<platform::Clock> clock() { return platform::Services::current().clock(); }

// What `host` shows at clock time `at`, `scale` pixels a point.
Snapshot drawnAt(ScreenHost& host, double scale, platform::TimePoint at) {
  if (!(scale > 0 && scale <= kMaximumScale)) {
    throw std::invalid_argument("QuelloraScreen: a frame's scale must be more than 0 and at most 8");
  }
  host.sample();
  return host.render(at, scale);
}
}  // namespace

class QuelloraScreen::Impl {
 public:
  Impl(View root, Size size) : size_(size), host_(std::move(root), optionsFor(size)) {}
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() { letGoOfWakeUp(); }

  // The host, with this screen's device info in the services: another screen made
  // or dropped since may have replaced it, and the kit's views lay out from it.
  ScreenHost& host() {
    auto& services = platform::Services::current();
    if (services.device() != host_.device()) services.setDevice(host_.device());
    return host_;
  }

  // Whether the picture differs from the last frame drawn.
  bool changed() const {
    if (!drawn_) return true;
    const std::optional<platform::TimePoint> change = pendingChange();
    return change && clock()->now() >= *change;
  }

  const Frame& frame(double scale) {
    if (changed() || drawn_->scale != scale) {
      ScreenHost& shown = host();
      const platform::TimePoint at = clock()->now();
      const Snapshot drawn = drawnAt(shown, scale, at);
      // The pixels go into the last frame's buffer (the snapshot is still drawn on a new surface).
      std::vector<uint8_t> pixels = drawn_ ? std::move(drawn_->frame.pixels) : std::vector<uint8_t>();
      drawn.rgba(pixels);
      drawn_ = Drawn{shown.generation(), at, scale, drawn.nextChange(),
                     {drawn.width(), drawn.height(), drawn.width() * 4, std::move(pixels)}};
    }
    return drawn_->frame;
  }

  // Now while main-queue work waits (and before the first frame), else the picture's
  // next change, never sooner than defaults::frameInterval after the last frame. The
  // clock's timers are not runDue()'s to run: they run on the clock, and the work
  // they hand the main queue comes with a wake-up.
  platform::TimePoint nextDue() const {
    if (!drawn_) return clock()->now();
    const platform::TimePoint queued = MainQueue::nextDue();
    const std::optional<platform::TimePoint> change = pendingChange();
    return change ? std::min(queued, std::max(*change, drawn_->at + defaults::frameInterval)) : queued;
  }

  // The queue calls the wake-up over the one it replaces until this screen lets it go
  // (sets none or another, or is dropped): then that one is in force again. The
  // screen takes it back from the queue, as a call under way still holds it.
  void setWakeUp(std::function<void()> wake) {
    letGoOfWakeUp();
    if (!wake) return;
    wakeQueue_ = platform::Services::current().mainQueue();
    wakeUp_ = std::make_shared<const std::function<void()>>(std::move(wake));
    wakeQueue_->addWakeUp(wakeUp_);
  }

  Size size_;
  ScreenHost host_;

 private:
  // From when the picture differs from the last frame drawn (there is one): at
  // any time once the tree was built again, else from the first change of what
  // that frame drew (an animated image's next frame, a spinner's step, an
  // animation's step); absent when nothing it drew moves.
  std::optional<platform::TimePoint> pendingChange() const {
    if (host_.generation() != drawn_->generation) return platform::TimePoint::min();
    return drawn_->nextChange;
  }

  // The last frame drawn and what it showed.
  struct Drawn {
    uint64_t generation;
    platform::TimePoint at;
    double scale;
    std::optional<platform::TimePoint> nextChange;  // when what it drew first changes
    Frame frame;
  };
  std::optional<Drawn> drawn_;
  std::shared_ptr<platform::RunLoopQueue> wakeQueue_;
  std::shared_ptr<const std::function<void()>> wakeUp_;

  void letGoOfWakeUp() {
    if (wakeUp_) wakeQueue_->removeWakeUp(wakeUp_);
    wakeUp_ = nullptr;
  }
};

QuelloraScreen::QuelloraScreen(QuelloraVerificationView view) : QuelloraScreen(std::move(view), Size{}) {}

QuelloraScreen::QuelloraScreen(QuelloraAuthenticationView view) : QuelloraScreen(std::move(view), Size{}) {}

QuelloraScreen::QuelloraScreen(QuelloraVerificationView view, Size size)
    : impl_(std::make_unique<Impl>(View(std::move(view)), size)) {}

QuelloraScreen::QuelloraScreen(QuelloraAuthenticationView view, Size size)
    : impl_(std::make_unique<Impl>(View(std::move(view)), size)) {}

QuelloraScreen::~QuelloraScreen() = default;
QuelloraScreen::QuelloraScreen(QuelloraScreen&&) noexcept = default;
QuelloraScreen& QuelloraScreen::operator=(QuelloraScreen&&) noexcept = default;

void QuelloraScreen::runDue() {
  ScreenHost& host = impl_->host();
  host.runUntilIdle();
  host.sample();
  host.runUntilIdle();  // what the tracks that ended run
}

bool QuelloraScreen::tap(double x, double y) { return impl_->host().tap(Point{x, y}).handled; }

bool QuelloraScreen::tap(const std::string& text) {
  ScreenHost& host = impl_->host();
  const Found found = host.find(byText(text));
  for (const NodeRef& node : found.all()) {
    if (!node.isGhost() && host.tap(node).handled) return true;
  }
  return false;
}

std::vector<std::string> QuelloraScreen::texts() const {
  std::vector<std::string> shown;
  const Found found = impl_->host_.find(byKind("Text"));
  for (const NodeRef& node : found.all()) {
    if (node.isGhost() || node.effectiveOpacity() <= 0) continue;
    if (std::string text = node.text(); !text.empty()) shown.push_back(std::move(text));
  }
  return shown;
}

QuelloraScreen::Size QuelloraScreen::size() const { return impl_->size_; }

std::chrono::system_clock::time_point QuelloraScreen::nextDue() const { return impl_->nextDue(); }

void QuelloraScreen::setWakeUp(std::function<void()> wake) { impl_->setWakeUp(std::move(wake)); }

bool QuelloraScreen::changed() const { return impl_->changed(); }

QuelloraScreen::Frame QuelloraScreen::frame(double scale) { return impl_->frame(scale); }

void QuelloraScreen::writePNG(const std::filesystem::path& path, double scale) {
  const Frame& drawn = impl_->frame(scale);
  if (!writeRGBAPNG(path, drawn.width, drawn.height, drawn.pixels)) {
    throw Error("cannot write the screen's frame to " + path.string());
  }
}

}  // namespace Quellora
