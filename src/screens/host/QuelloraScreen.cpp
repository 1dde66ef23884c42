#include "quellora/QuelloraScreen.h"

#include <chrono>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "platform/Services.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/View.h"
#include "quellora/Error.h"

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

// What `host` shows at the clock's time now, `scale` pixels a point.
Snapshot drawnNow(ScreenHost& host, double scale) {
  if (!(scale > 0 && scale <= kMaximumScale)) {
    throw std::invalid_argument("QuelloraScreen: a frame's scale must be more than 0 and at most 8");
  }
  host.sample();
  return host.render(std::nullopt, scale);
}
}  // namespace

class QuelloraScreen::Impl {
 public:
  Impl(View root, Size size) : size_(size), host_(std::move(root), optionsFor(size)) {}

  // The host, with this screen's device info in the services: another screen made
  // or dropped since may have replaced it, and the kit's views lay out from it.
  ScreenHost& host() {
    auto& services = platform::Services::current();
    if (services.device() != host_.device()) services.setDevice(host_.device());
    return host_;
  }

  Size size_;
  ScreenHost host_;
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

QuelloraScreen::Frame QuelloraScreen::frame(double scale) {
  const Snapshot drawn = drawnNow(impl_->host(), scale);
  return {drawn.width(), drawn.height(), drawn.width() * 4, drawn.rgba()};
}

void QuelloraScreen::writePNG(const std::filesystem::path& path, double scale) {
  if (!drawnNow(impl_->host(), scale).writePNG(path)) {
    throw Error("cannot write the screen's frame to " + path.string());
  }
}

}  // namespace Quellora
