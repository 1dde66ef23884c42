#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/Task.h"
#include "platform/foundation/Clock.h"
#include "platform/ui/AnimationTracks.h"
#include "platform/ui/Builder.h"
#include "platform/ui/NodeRef.h"
#include "platform/ui/Query.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/View.h"

typedef struct _cairo cairo_t;

namespace Quellora::platform {
class RunLoopQueue;
struct DeviceInfo;
}  // namespace Quellora::platform

namespace Quellora::platform::ui {

class TransitionNode;
class ViewController;

struct ScreenHostOptions {
  // Default: the screen of the services' device info. Another size or insets are
  // installed there for the host's lifetime, so every reader agrees.
  std::optional<Size> size{};
  std::optional<EdgeInsets> insets{};
  std::optional<double> scale{};
  // How long (real time, in all) runUntilIdle waits for one started task before
  // it leaves the task running without waiting for it again (defaults::taskWaitSeconds).
  std::optional<std::chrono::milliseconds> taskWait{};
};

struct TapResult {
  bool handled = false;
  // The node the tap landed on (the button or tap handler when one ran).
  std::optional<NodeRef> target{};
};

// The nodes a query found.
class Found {
 public:
  Found(std::vector<NodeRef> nodes, std::string description, std::string dump)
      : nodes_(std::move(nodes)), description_(std::move(description)), dump_(std::move(dump)) {}

  size_t count() const { return nodes_.size(); }
  const std::vector<NodeRef>& all() const { return nodes_; }
  // The single match; throws UIError with a tree dump unless there is exactly one.
  NodeRef one() const;

 private:
  std::vector<NodeRef> nodes_;
  std::string description_;
  std::string dump_;
};

// Owns a root view, its elements and its node tree on the services' clock and main
// queue. Main thread only: the thread that made it.
class ScreenHost final : private UpdateSink {
 public:
  explicit ScreenHost(View root, ScreenHostOptions options = {});
  // Shows the top controller of `root` (what it presents, its navigation stack's top).
  explicit ScreenHost(std::shared_ptr<ViewController> root, ScreenHostOptions options = {});
  ~ScreenHost();
  ScreenHost(const ScreenHost&) = delete;
  ScreenHost& operator=(const ScreenHost&) = delete;

  // Builds, reconciles, runs the actions and lays out until nothing changes;
  // throws UIError (with a dump) after 100 rounds.
  void update();
  // Runs due main-queue work until none is left, waiting for the tasks views
  // started. A task that has not ended after `taskWait` of waiting (a task that
  // never ends, or sleeps on the manual clock) is waited for no longer: runUntilIdle
  // returns, and what the task posts later runs in a later call.
  void runUntilIdle();
  // Moves the manual clock on, running timers and the updates they cause in time order.
  void advance(Duration delta);
  void advance(double seconds);

  Found find(const Query& query) const;
  NodeRef root() const;
  TapResult tap(const NodeRef& ref);
  TapResult tap(Point point);
  // The button or tap handler a tap at `point` would run (enabled or not), without tapping.
  std::optional<NodeRef> handlerAt(Point point) const;
  // Types `text` at the end of the text field at (or inside) `ref` and gives it
  // focus; false (typing nothing) when there is none or it is disabled.
  bool type(const NodeRef& ref, const std::string& text);
  // The alert shown on top, if any (its buttons are tapped by text).
  std::optional<NodeRef> alert() const;
  // Shows an alert of the host's own over the screen (queued behind one showing).
  void presentAlert(std::string title, std::string message, std::vector<AlertButton> buttons);

  // The edge swipe back on a controller root: pops the screen shown off its navigation
  // controller when navigationSwipeBackShouldBegin allows it; whether it began.
  bool swipeBack();

  // Scrolls a scroll view's content to `offset` points from the top (kept across updates).
  void scroll(const NodeRef& scrollView, double offset);
  std::string dump() const;

  // Shows the animated values as they are at the clock's time now (advance and
  // update do this themselves); ends the tracks that are done.
  void sample();
  // Seconds on the host's clock since it was made.
  double now() const;
  // Counts the tree rebuilds: it moves when an update changed what is shown.
  uint64_t generation() const { return generation_; }
  // The device info this host lays out for (the services' one when it was made, or the one it installed).
  const std::shared_ptr<const DeviceInfo>& device() const { return device_; }
  // Whether a track runs (any, or one that ends: the rest repeat forever).
  bool isAnimating() const { return tracks_.anyRunning(); }
  bool hasEndingTracks() const { return tracks_.anyEnding(); }

  // Drawing at clock time `at` (default: now). draw paints the tree in points with
  // the context's matrix, over nothing; render and snapshot draw at scale 2 (render:
  // at `scale` when given) over the system background, and snapshot writes that as
  // PNG (throws UIError when it cannot).
  void draw(cairo_t* cr, std::optional<TimePoint> at = std::nullopt) const;
  Snapshot render(std::optional<TimePoint> at = std::nullopt, std::optional<double> scale = std::nullopt) const;
  void snapshot(const std::filesystem::path& path, std::optional<TimePoint> at = std::nullopt) const;
  // The colour drawn now at (x, y) points (straight alpha).
  ColorComponents pixel(double x, double y) const;

  // The node holding focus, if any.
  std::optional<NodeRef> focused() const;

  const ScreenInfo& screen() const { return screen_; }
  double scale() const { return scale_; }
  // The animation tag of the changes the last update showed (absent when untagged).
  const std::optional<Animation>& lastAnimation() const { return transaction_; }
  // Elements alive (identities with state or lifecycle actions).
  size_t elementCount() const { return builder_.elementCount(); }

 private:
  void elementChanged(const std::optional<Animation>& animation, std::shared_ptr<CompletionGroup> group) override;
  bool isMainThread() const override;
  bool isEvaluatingBody() const override;
  double shownValue(const std::string& key, double target) const override;
  void postToMain(std::function<void()> work) override;
  void startTask(std::function<void()> work) override;
  void displayChanged() override { ++generation_; }

  void round();
  void resolveAnimations(const std::shared_ptr<Node>& previous);
  void keepGhosts(Node& previous, const std::set<std::string>& present);
  void show(double t);
  void scheduleEnd();
  void settleFocus();
  bool waitForTasks();

  View rootView_;
  std::shared_ptr<ViewController> rootController_;
  ScreenInfo screen_;
  double scale_ = 3;
  std::shared_ptr<const DeviceInfo> baseDevice_;  // from before any host, when this one installed its own
  std::shared_ptr<const DeviceInfo> device_;  // the device info this host shows
  std::shared_ptr<RunLoopQueue> mainQueue_;
  std::shared_ptr<Clock> clock_;
  TimePoint epoch_;
  Builder builder_;
  std::shared_ptr<Node> tree_;
  std::thread::id owner_;
  bool updating_ = false;
  bool changedDuringUpdate_ = false;
  // An animatable modifier shows another value than the one it was built for.
  bool staleAnimatableData_ = false;
  // The clock time a round builds and shows at (seconds since the epoch).
  double roundTime_ = 0;
  bool updatePosted_ = false;
  std::optional<Animation> pendingAnimation_;
  std::optional<Animation> transaction_;
  std::vector<std::shared_ptr<CompletionGroup>> pendingGroups_;
  std::vector<std::shared_ptr<CompletionGroup>> transactionGroups_;
  AnimationTracks tracks_;
  std::vector<std::shared_ptr<TransitionNode>> ghosts_;
  Clock::TimerId endTimer_ = 0;
  std::optional<double> endTimerAt_;
  std::string focusPath_;
  std::map<std::string, double> scrollOffsets_;
  struct HostAlert {
    std::string title;
    std::string message;
    std::vector<AlertButton> buttons;
  };
  std::vector<HostAlert> hostAlerts_;
  struct StartedTask {
    Task task;
    std::optional<std::chrono::steady_clock::time_point> deadline;  // set on the first wait
  };
  std::vector<StartedTask> tasks_;
  std::chrono::steady_clock::duration taskWait_;
  std::shared_ptr<ScreenHost*> alive_;
  // The last frame pixel() read, by tree generation and clock time.
  uint64_t generation_ = 0;
  mutable std::optional<Snapshot> frame_;
  mutable uint64_t frameGeneration_ = 0;
  mutable TimePoint frameTime_{};
};

}  // namespace Quellora::platform::ui
