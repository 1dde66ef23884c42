#include "ScreenDemo.h"

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "DemoIndex.h"
#include "TapScript.h"
#include "platform/Services.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/UIError.h"

namespace QuelloraHost {

using namespace Quellora::platform;
using namespace Quellora::platform::ui;

namespace {
constexpr auto idleWait = std::chrono::milliseconds(5);

// The texts inside a node, joined (leaving out what fades away).
std::string textsOf(const NodeRef& node) {
  std::string joined;
  if (node.node().ghost) return joined;
  if (!node.text().empty()) joined = node.text();
  for (const NodeRef& child : node.children()) {
    const std::string inner = textsOf(child);
    if (!inner.empty()) joined += (joined.empty() ? "" : " ") + inner;
  }
  return joined;
}

std::string labelOf(const NodeRef& node) {
  const std::string texts = textsOf(node);
  if (!texts.empty()) return texts;
  return node.testId().empty() ? node.kind() : "#" + node.testId();
}

// Whether `parent` only frames, pads, moves or decorates `child`: a frame, padding or effect of it,
// or a background or overlay drawn with it.
bool holdsOnly(const Node& parent, const Node& child) {
  const std::string& kind = parent.kind;
  if (kind == "Frame" || kind == "FlexibleFrame" || kind == "Padding" || kind == "Effect") return true;
  if (kind == "Background") return parent.children.back().get() == &child;
  if (kind == "Overlay") return parent.children.front().get() == &child;
  return false;
}

// The button as a person sees it: its label with the frames and the backgrounds that hold it
// alone (the filled box around a short label), without the empty padding around all that.
FrameArea areaOf(const NodeRef& button) {
  NodeRef drawn = button;
  bool padded = false;  // a padding lies between `drawn` and the node looked at
  NodeRef child = button;
  for (std::optional<NodeRef> up = button.parent(); up && holdsOnly(up->node(), child.node()); up = up->parent()) {
    const std::string& kind = up->node().kind;
    if (kind == "Padding") {
      padded = true;
    } else if (kind == "Background" || kind == "Overlay" || !padded) {
      drawn = *up;
      padded = false;
    }
    child = *up;
  }
  const Rect r = drawn.drawnBounds();
  auto pt = [](double v) { return static_cast<int>(v + 0.5); };
  return {pt(r.origin.x), pt(r.origin.y), pt(r.origin.x + r.size.width), pt(r.origin.y + r.size.height), labelOf(button), {}};
}

// Whether a tap on something the button draws runs it (an alert over it, say, takes such taps).
bool reachable(const ScreenHost& host, const NodeRef& button, const NodeRef& drawn) {
  if (drawn.node().isOpaqueToTaps()) {
    const Rect r = drawn.drawnBounds();
    const std::optional<NodeRef> handler = host.handlerAt({r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2});
    if (handler && *handler == button) return true;
  }
  for (const NodeRef& child : drawn.children()) {
    if (reachable(host, button, child)) return true;
  }
  return false;
}

bool samePixels(const Snapshot& a, const Snapshot& b) {
  cairo_surface_t* left = a.surface();
  cairo_surface_t* right = b.surface();
  cairo_surface_flush(left);
  cairo_surface_flush(right);
  const int stride = cairo_image_surface_get_stride(left);
  return a.width() == b.width() && a.height() == b.height() && stride == cairo_image_surface_get_stride(right) &&
         std::memcmp(cairo_image_surface_get_data(left), cairo_image_surface_get_data(right),
                     static_cast<size_t>(stride) * a.height()) == 0;
}

// Writes a frame whenever what is drawn changes: a rebuilt tree, a running
// track or anything drawn by the clock (an animated image, a spinner).
class Recorder {
 public:
  Recorder(ScreenHost& host, const std::filesystem::path& out) : host_(host), out_(out) {}

  // Writes the frame drawn now, changed or not.
  void write(double seconds, const std::string& event) {
    keepDeferredIfReplaced();
    host_.sample();
    save(seconds, event, host_.render());
  }

  // Writes the frame drawn now when it differs from the last one written. Looks
  // at once after an update, else every 100 ms while the drawing changes or a
  // track runs; a still screen is looked at less often, up to once a second.
  // An update that starts animations is looked at 100 ms later: at once it shows
  // only the values they start from (a fade from nothing shows the bare
  // background), which a display holds for one refresh, not a whole frame.
  // Should another update replace it within that time, its first look is kept.
  // `lookNow` looks whatever the time.
  void writeIfChanged(double seconds, const std::string& event, bool lookNow = false) {
    if (host_.generation() != generation_ || host_.isAnimating()) lookEvery_ = firstLook;
    if (!lookNow && host_.generation() == generation_ && seconds - lastLook_ < lookEvery_) return;
    keepDeferredIfReplaced();
    if (!lookNow && !deferred_ && host_.generation() != generation_ && host_.hasEndingTracks()) {
      host_.sample();
      deferred_.emplace(Look{describeFrame(host_, "", seconds, event), host_.render()});
      generation_ = host_.generation();
      lastLook_ = seconds;
      return;
    }
    deferred_.reset();
    host_.sample();
    Snapshot drawn = host_.render();
    lastLook_ = seconds;
    generation_ = host_.generation();
    if (last_ && samePixels(*last_, drawn)) {
      lookEvery_ = std::min(lookEvery_ * 2, slowestLook);
      return;
    }
    save(seconds, event, std::move(drawn));
  }

  // The frame on screen when `tapped` was tapped links to the frame written next. That frame
  // may have been described a moment before the tap: its area of the same button (the same
  // label, under the tapped area's centre) takes the tapped place.
  void linkTap(FrameArea tapped) {
    if (frames_.empty()) return;
    tapped.link = frames_.size();
    const int x = (tapped.x0 + tapped.x1) / 2, y = (tapped.y0 + tapped.y1) / 2;
    for (FrameArea& area : frames_.back().areas) {
      if (area.label == tapped.label && area.x0 <= x && x <= area.x1 && area.y0 <= y && y <= area.y1) {
        area = tapped;
        return;
      }
    }
    frames_.back().areas.push_back(tapped);
  }

  const std::vector<DemoFrame>& frames() const { return frames_; }

 private:
  static constexpr double firstLook = 0.1;
  static constexpr double slowestLook = 1;

  // What was drawn at one time, described as it stood then.
  struct Look {
    DemoFrame frame;
    Snapshot drawn;
  };

  void save(double seconds, const std::string& event, Snapshot drawn) {
    keep(Look{describeFrame(host_, "", seconds, event), std::move(drawn)});
    lastLook_ = seconds;
    lookEvery_ = firstLook;
    generation_ = host_.generation();
  }

  void keep(Look look) {
    char name[64];
    std::snprintf(name, sizeof name, "frame-%04zu-%08.3fs.png", frames_.size(), look.frame.seconds);
    if (!look.drawn.writePNG(out_ / name)) throw UIError("cannot write the frame " + (out_ / name).string());
    look.frame.file = name;
    frames_.push_back(std::move(look.frame));
    last_ = std::move(look.drawn);
  }

  // A deferred look whose update was replaced before its time is kept as it stood:
  // a screen that lasts less than the deferral still gets its frame.
  void keepDeferredIfReplaced() {
    if (!deferred_ || host_.generation() == generation_) return;
    Look look = std::move(*deferred_);
    deferred_.reset();
    if (!last_ || !samePixels(*last_, look.drawn)) keep(std::move(look));
  }

  ScreenHost& host_;
  std::filesystem::path out_;
  std::vector<DemoFrame> frames_;
  std::optional<Snapshot> last_;
  double lastLook_ = 0;
  double lookEvery_ = firstLook;
  uint64_t generation_ = 0;
  std::optional<Look> deferred_;  // the last update's look waits for its animations
};

// What a script may name on screen now: button labels, test ids, text fields.
std::string visibleTargets(const ScreenHost& host) {
  std::set<std::string> names;
  const Found buttons = host.find(byKind("Button"));
  for (const NodeRef& button : buttons.all()) {
    if (!button.isGhost()) names.insert("\"" + labelOf(button) + "\"");
  }
  for (const char* kind : {"Button", "TextField", "Text"}) {
    const Found nodes = host.find(byKind(kind));
    for (const NodeRef& node : nodes.all()) {
      if (!node.testId().empty() && !node.isGhost()) names.insert("\"#" + node.testId() + "\"");
    }
  }
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
  return list.empty() ? "(none)" : list;
}

// A tap target that is not on screen (yet).
struct MissingTarget : UIError {
  using UIError::UIError;
};

// Runs one step; the event text, or throws UIError naming the line.
std::string perform(ScreenHost& host, Recorder& recorder, const TapStep& step, double now) {
  const std::string where = "line " + std::to_string(step.line) + ": ";
  if (step.text) {
    std::optional<NodeRef> field = host.focused();
    if (!field || field->kind() != "TextField") {
      const Found fields = host.find(byKind("TextField"));
      if (fields.count() != 1) throw UIError(where + "no focused text field to type into");
      field = fields.one();
    }
    if (!host.type(*field, *step.text)) throw UIError(where + "the text field does not take typing");
    return "type \"" + *step.text + "\"";
  }
  const bool byTestId = step.target.size() > 1 && step.target[0] == '#';
  const Found found = host.find(byTestId ? byId(step.target.substr(1)) : byText(step.target));
  for (const NodeRef& node : found.all()) {
    if (node.isGhost()) continue;
    recorder.writeIfChanged(now, "update", true);  // the frame the tap's link sits on is the one on screen
    const TapResult tapped = host.tap(node);
    if (!tapped.handled) continue;
    recorder.linkTap(areaOf(*tapped.target));  // the target keeps the tree it was tapped in
    return "tap \"" + step.target + "\"";
  }
  throw MissingTarget(where + "\"" + step.target + "\" is not on screen to tap");
}
}  // namespace

void reportToHost(const std::string& line) {
  std::printf("  host received: %s\n", line.c_str());
  std::fflush(stdout);
}

DemoFrame describeFrame(const ScreenHost& host, std::string file, double seconds, std::string event) {
  DemoFrame frame{std::move(file), seconds, std::move(event), {}, textsOf(host.root())};
  const Found buttons = host.find(byKind("Button"));
  for (const NodeRef& button : buttons.all()) {
    if (!button.isGhost() && reachable(host, button, button)) frame.areas.push_back(areaOf(button));
  }
  return frame;
}

int runScreenDemo(const View& root, const ScreenDemoOptions& options) {
  std::filesystem::create_directories(options.out);
  TapScript script = options.taps ? TapScript::load(*options.taps) : TapScript{};
  auto queue = Services::current().mainQueue();
  auto clock = Services::current().clock();
  // On the real clock the run never waits for a view's task: a screen that lasts
  // while its task runs (the chip scan during its read) is drawn meanwhile.
  ScreenHostOptions hostOptions;
  hostOptions.taskWait = std::chrono::milliseconds(0);
  ScreenHost host(root, hostOptions);
  Recorder recorder(host, options.out);
  const TimePoint start = clock->now();
  auto elapsed = [&] { return std::chrono::duration<double>(clock->now() - start).count(); };
  recorder.write(0, "start");
  std::optional<std::string> error;
  size_t next = 0;
  for (;;) {
    queue->runPending();
    host.runUntilIdle();
    const double now = elapsed();
    if (now >= options.seconds) {
      recorder.write(now, "time limit");
      break;
    }
    if (next < script.steps.size() && now >= script.steps[next].at && (!options.tapReady || options.tapReady())) {
      bool waiting = false;
      try {
        const std::string event = perform(host, recorder, script.steps[next], now);
        recorder.write(elapsed(), event);
      } catch (const MissingTarget& failure) {
        waiting = now < script.steps[next].at + options.targetWait;
        if (!waiting) error = std::string(failure.what()) + "\nvisible targets: " + visibleTargets(host);
      } catch (const UIError& failure) {
        error = std::string(failure.what()) + "\nvisible targets: " + visibleTargets(host);
      }
      if (error) break;
      if (!waiting) {
        ++next;
        continue;
      }
    }
    const bool scriptDone = next == script.steps.size();
    if (scriptDone && script.error) {
      error = *script.error;
      break;
    }
    recorder.writeIfChanged(now, host.isAnimating() ? "animation" : "update");
    if (scriptDone && !host.hasEndingTracks() && now >= options.minimumSeconds &&
        (!options.finished || options.finished())) {
      recorder.write(now, "end");  // nothing left but tracks that repeat forever
      break;
    }
    std::this_thread::sleep_for(idleWait);
  }
  writeDemoIndex(options.out, recorder.frames(), error);
  std::printf("Screens: %zu frames and index.html in %s\n", recorder.frames().size(), options.out.string().c_str());
  if (error) {
    std::fprintf(stderr, "tap script stopped: %s\n", error->c_str());
    return 1;
  }
  return 0;
}

}  // namespace QuelloraHost
