/*
 * Owns the node tree built from a root view and drives its update cycle on the thread that created
 * it. elementChanged coalesces change requests into one posted update. update repeats rounds of
 * build, layout, animation, focus and pending actions until nothing changes, then shows the
 * animated values at the round's time. Animation tracks, ghosts kept for removed transitions, and
 * a timer at the next track end keep the frame current between updates; alive_ lets posted
 * callbacks detect that the host is gone. Helpers for tests find, tap, type into and scroll nodes,
 * and advance a manual clock. A device override stays installed for the host's lifetime.
 */
#include "platform/ui/ScreenHost.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "platform/Services.h"
#include "platform/device/DeviceInfo.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/ManualClock.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/Nodes.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ShapePainter.h"
#include "platform/ui/UIError.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Views.h"

namespace Quellora::platform::ui {

namespace {
// Edges are inclusive, so a point on the right or bottom edge is inside.
bool contains(const Rect& r, Point p) {
  return p.x >= r.origin.x && p.y >= r.origin.y && p.x <= r.origin.x + r.size.width &&
         p.y <= r.origin.y + r.size.height;
}

// Rectangles that only touch give a zero-size rectangle rather than nullopt.
std::optional<Rect> intersection(const Rect& a, const Rect& b) {
  const double x0 = std::max(a.origin.x, b.origin.x), y0 = std::max(a.origin.y, b.origin.y);
  const double x1 = std::min(a.origin.x + a.size.width, b.origin.x + b.size.width);
  const double y1 = std::min(a.origin.y + a.size.height, b.origin.y + b.size.height);
  if (x1 < x0 || y1 < y0) return std::nullopt;
  return Rect{{x0, y0}, {x1 - x0, y1 - y0}};
}

// The point is carried into each node's local coordinates before the tests and before it is passed
// to the children. Children are tried in reverse drawing order, so the topmost wins. Ghost,
// non-hit-testing and invisible nodes hide their whole subtree.
Node* hitTest(Node& node, Point p) {
  if (node.ghost || !node.hitTesting || node.opacity <= 0) return nullptr;
  if (const Affine e = node.effect(); !e.isIdentity()) {
    auto inverse = e.inverted();
    if (!inverse) return nullptr;
    p = inverse->apply(p);
  }
  if (node.clips && !contains(node.frame, p)) return nullptr;
  if (auto* shape = dynamic_cast<const ShapeNode*>(node.clipShape.get()); shape && !outlineContains(*shape, p)) {
    return nullptr;
  }
  auto order = node.drawingOrder();
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    if (Node* hit = hitTest(**it, p)) return hit;
  }
  return node.isOpaqueToTaps() && contains(node.frame, p) ? &node : nullptr;
}

// The nearest node with an action at or above `hit`.
Node* handlerAbove(Node* hit) {
  for (Node* n = hit; n; n = n->parent) {
    if (n->action) return n;
  }
  return nullptr;
}

// Two spaces of indent per depth, then the kind, any owners in angle brackets, the test id, the
// frame and the flags that apply.
void dumpNode(const Node& node, int depth, std::string& out) {
  out.append(static_cast<size_t>(depth) * 2, ' ');
  out += node.kind;
  if (!node.owners.empty()) {
    out += " <";
    for (size_t i = 0; i < node.owners.size(); ++i) out += (i ? ", " : "") + node.owners[i];
    out += ">";
  }
  if (!node.testId.empty()) out += " #" + node.testId;
  out += " " + describe(node.frame);
  if (auto details = node.details(); !details.empty()) out += " " + details;
  if (!node.enabled) out += " disabled";
  if (node.opacity < 1) out += " opacity " + std::to_string(node.opacity);
  if (node.clips) out += " clipped";
  if (node.clipShape) out += " clipShape " + node.clipShape->kind;
  if (node.mask) out += " mask";
  if (!node.shadows.empty()) out += " shadows " + std::to_string(node.shadows.size());
  if (node.zIndex != 0) out += " z " + std::to_string(node.zIndex);
  if (node.ghost) out += " ghost";
  // Buttons are not marked tappable, since their kind already says so.
  if (node.action && !node.isButton) out += " tappable";
  out += "\n";
  for (auto& child : node.children) dumpNode(*child, depth + 1, out);
}

// Pre-order traversal, so matches come out in tree order, which is the order nth counts in.
void collect(const std::shared_ptr<Node>& node, const Query& query, std::vector<NodeRef>& out) {
  if (query.matches(*node)) out.emplace_back(node);
  for (auto& child : node->children) collect(child, query, out);
}

// The device infos hosts have installed, each with the one that was there before
// any host: a host made while another's is installed goes back to that one too.
struct InstalledDevices {
  std::mutex mutex;
  // Maps each device info a host installed to the device info that was current before any host.
  std::map<const DeviceInfo*, std::shared_ptr<const DeviceInfo>> base;

  static InstalledDevices& shared() {
    static auto* devices = new InstalledDevices();  // hosts may outlive the statics
    return *devices;
  }
};

// Returns null when no option overrides the device, which tells the destructor there is nothing to
// restore.
std::shared_ptr<const DeviceInfo> installScreen(const ScreenHostOptions& options) {
  auto& services = Services::current();
  auto device = services.device();
  if (!options.size && !options.insets && !options.scale) return nullptr;
  DeviceInfo changed = *device;
  if (options.size) changed.screenSize = {options.size->width, options.size->height};
  if (options.insets) changed.safeAreaInsets = {options.insets->top, options.insets->bottom};
  if (options.scale) changed.screenScale = *options.scale;
  auto installed = std::make_shared<const DeviceInfo>(std::move(changed));
  auto& devices = InstalledDevices::shared();
  std::lock_guard lock(devices.mutex);
  // If the current device was installed by another host, the base is inherited from it. Host A
  // installs D1 over D0 (base D0); host B installs D2 over D1, finds D1, and records D0 as D2's
  // base.
  if (auto other = devices.base.find(device.get()); other != devices.base.end()) device = other->second;
  devices.base[installed.get()] = device;
  services.setDevice(std::move(installed));
  return device;
}

// Puts back the device info from before any host, unless another host's is shown.
void uninstallScreen(const std::shared_ptr<const DeviceInfo>& installed, const std::shared_ptr<const DeviceInfo>& base) {
  auto& devices = InstalledDevices::shared();
  std::lock_guard lock(devices.mutex);
  devices.base.erase(installed.get());
  // Restores only when this host's device is still the current one.
  if (Services::current().device() == installed) Services::current().setDevice(base);
}

ScreenInfo screenOf(const DeviceInfo& device, const ScreenHostOptions& options) {
  ScreenInfo screen;
  screen.size = {sanitizedSize(device.screenSize.width), sanitizedSize(device.screenSize.height)};
  // Without option insets, only the device's top and bottom insets are used; the side insets are
  // 0.
  screen.insets = options.insets.value_or(EdgeInsets{device.safeAreaInsets.top, 0, device.safeAreaInsets.bottom, 0});
  return screen;
}
}  // namespace

NodeRef Found::one() const {
  if (nodes_.size() != 1) {
    // The message includes the tree dump, to help diagnose a wrong count.
    throw UIError("expected one node with " + description_ + ", found " + std::to_string(nodes_.size()) + "\n" + dump_);
  }
  return nodes_.front();
}

ScreenHost::ScreenHost(std::shared_ptr<ViewController> root, ScreenHostOptions options)
    : ScreenHost(ControllerHostView(root), options) {
  // Assigned after the delegated constructor has already run the first update.
  rootController_ = std::move(root);
}

bool ScreenHost::swipeBack() {
  if (!rootController_) return false;
  const auto chain = rootController_->chainToTop();
  if (chain.size() < 2) return false;
  auto* stack = dynamic_cast<NavigationController*>(chain[chain.size() - 2].get());
  // Only the screen a navigation controller shows on top can be swiped back from.
  if (!stack || stack->topViewController() != chain.back()) return false;
  if (!navigationSwipeBackShouldBegin(stack->viewControllers().size())) return false;
  stack->popViewController();
  runUntilIdle();
  return true;
}

ScreenHost::ScreenHost(View root, ScreenHostOptions options)
    : rootView_(std::move(root)),
      baseDevice_(installScreen(options)),
      mainQueue_(Services::current().mainQueue()),
      clock_(Services::current().clock()),
      epoch_(clock_->now()),
      builder_(*this, screen_),
      owner_(std::this_thread::get_id()),
      taskWait_(options.taskWait ? std::chrono::steady_clock::duration(*options.taskWait)
                                 : std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                       std::chrono::duration<double>(defaults::taskWaitSeconds))),
      alive_(std::make_shared<ScreenHost*>(this)) {
  device_ = Services::current().device();
  const auto& device = device_;
  screen_ = screenOf(*device, options);
  scale_ = device->screenScale;
  // The first update runs here; it passes the thread check because owner_ is this thread.
  update();
}

ScreenHost::~ScreenHost() {
  // Reset first, so callbacks already posted find the host gone and do nothing.
  alive_.reset();
  if (endTimerAt_) clock_->cancel(endTimer_);
  builder_.removeAll();
  if (baseDevice_) uninstallScreen(device_, baseDevice_);
}

namespace {
void applyScrollOffsets(Node& node, const std::map<std::string, double>& offsets);
}  // namespace

void ScreenHost::round() {
  roundTime_ = now();
  // The previous tree is kept so that keepGhosts can find transitions that disappeared.
  auto previous = tree_;
  builder_.beginRound();
  auto nodes = builder_.build(rootView_, BuildSite{});
  auto root = std::make_shared<ZStackNode>(Alignment::center(), "Root");
  root->children = std::move(nodes);
  if (!hostAlerts_.empty()) {
    const HostAlert& shown = hostAlerts_.front();
    std::weak_ptr<ScreenHost*> alive = alive_;
    // Captures a weak handle only; it drops the front alert and requests an update.
    auto dismiss = [alive] {
      auto host = alive.lock();
      if (!host || (*host)->hostAlerts_.empty()) return;
      (*host)->hostAlerts_.erase((*host)->hostAlerts_.begin());
      (*host)->elementChanged(std::nullopt, nullptr);
    };
    builder_.present("hostAlert", builder_.buildSingle(AlertView(shown.title, shown.message, shown.buttons, dismiss),
                                                       BuildSite{}, "hostAlert"));
  }
  // Presented content is appended after the built content, so it draws above it.
  for (auto& presented : builder_.takePresented()) root->children.push_back(std::move(presented));
  for (auto& child : root->children) child->parent = root.get();
  root->screen = &screen_;
  tree_ = root;
  ++generation_;
  // Offsets are keyed by scroll path, which lets them be reapplied to freshly built scroll nodes
  // before layout.
  applyScrollOffsets(*root, scrollOffsets_);
  root->clearLayout();
  root->place(screen_.safeRect());
  // Alerts presented from what geometry readers built while being placed.
  for (auto& presented : builder_.takePresented()) {
    presented->parent = root.get();
    // Sized to fit the safe area and centred in it.
    const Size size = presented->sizeThatFits({screen_.safeRect().size.width, screen_.safeRect().size.height});
    presented->place({alignedOrigin(size, screen_.safeRect(), Alignment::center()), size});
    root->children.push_back(std::move(presented));
  }
  // Animations and focus settle before the pending actions run. Those actions may call
  // elementChanged, which sets changedDuringUpdate_ and forces another round.
  resolveAnimations(previous);
  settleFocus();
  for (auto& action : builder_.sweep()) action();
  for (auto& action : builder_.takeAppearActions()) action();
  for (auto& action : builder_.takeChangeActions()) action();
}

namespace {
void applyScrollOffsets(Node& node, const std::map<std::string, double>& offsets) {
  if (auto* scroll = dynamic_cast<ScrollNode*>(&node)) {
    if (auto it = offsets.find(scroll->path); it != offsets.end()) scroll->contentOffset = it->second;
  }
  for (auto& child : node.children) applyScrollOffsets(*child, offsets);
}

void collectFocusable(Node& node, std::vector<Node*>& out) {
  if (node.focus) out.push_back(&node);
  for (auto& child : node.children) collectFocusable(*child, out);
}

// Returns the first match, depth first.
Node* findFocused(Node& node, const std::string& path) {
  if (node.focus && node.focusPath == path) return &node;
  for (auto& child : node.children) {
    if (Node* found = findFocused(*child, path)) return found;
  }
  return nullptr;
}
}  // namespace

// One node keeps focus: a binding newly set to true takes it from the holder,
// whose binding is set to false.
void ScreenHost::settleFocus() {
  // Suppose focus was on "a" and both a and b are now true. If a comes first it is held, then
  // replaced by b, because the holder's path is the old focus path. If b comes first it stays,
  // because b's path is not the old one. Either way b wins and a is set false.
  std::vector<Node*> focusable;
  collectFocusable(*tree_, focusable);
  Node* holder = nullptr;
  for (Node* node : focusable) {
    if (!node->focus->get()) continue;
    if (!holder || holder->focusPath == focusPath_) holder = node;
  }
  for (Node* node : focusable) {
    if (node != holder && node->focus->get()) node->focus->set(false);
  }
  focusPath_ = holder ? holder->focusPath : std::string();
}

std::optional<NodeRef> ScreenHost::focused() const {
  if (!tree_ || focusPath_.empty()) return std::nullopt;
  Node* node = findFocused(*tree_, focusPath_);
  if (!node) return std::nullopt;
  return NodeRef(node->shared_from_this());
}

void ScreenHost::update() {
  // A reentrant call only marks the update for another round.
  if (!isMainThread()) throw std::logic_error("ScreenHost::update called off the main thread");
  if (updating_) {
    changedDuringUpdate_ = true;
    return;
  }
  updating_ = true;
  updatePosted_ = false;
  // Takes the animation and completion groups requested since the last update.
  transaction_ = std::exchange(pendingAnimation_, std::nullopt);
  transactionGroups_ = std::exchange(pendingGroups_, {});
  tracks_.beginUpdate();
  // Clears updating_ even when a round throws.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{updating_};
  for (int rounds = 0;; ++rounds) {
    // Throws with a tree dump instead of looping forever when rounds keep requesting changes.
    if (rounds == defaults::maxUpdateRounds) {
      throw UIError("the update did not settle after " + std::to_string(rounds) + " rounds\n" + dump());
    }
    changedDuringUpdate_ = false;
    try {
      round();
    } catch (const UIError& error) {
      throw UIError(std::string(error.what()) + "\n" + dump());
    }
    // Stale animatable data also forces another round, so those modifiers get rebuilt with the
    // values they show.
    if (!changedDuringUpdate_ && !staleAnimatableData_) break;
    // An animation requested during a round replaces the transaction; completion groups
    // accumulate.
    if (pendingAnimation_) transaction_ = std::exchange(pendingAnimation_, std::nullopt);
    for (auto& group : std::exchange(pendingGroups_, {})) transactionGroups_.push_back(std::move(group));
  }
  // Ghosts' tracks are marked as seen so that forgetUnseen keeps them.
  for (auto& ghost : ghosts_) tracks_.touch(ghost->key);
  tracks_.forgetUnseen();
  // The update has started its tracks: a completion now waits only for them.
  for (auto& group : std::exchange(transactionGroups_, {})) {
    // release yields a completion once nothing holds the group; it is posted rather than run
    // inline.
    if (auto done = group->release()) mainQueue_->async(std::move(done));
  }
  show(roundTime_);
}

void ScreenHost::elementChanged(const std::optional<Animation>& animation, std::shared_ptr<CompletionGroup> group) {
  if (animation) pendingAnimation_ = animation;
  // Each group is held once, however often it is passed in.
  if (group && std::find(pendingGroups_.begin(), pendingGroups_.end(), group) == pendingGroups_.end()) {
    group->hold();
    pendingGroups_.push_back(std::move(group));
  }
  if (updating_) {
    changedDuringUpdate_ = true;
    return;
  }
  // At most one update is posted at a time; later requests ride on it.
  if (updatePosted_) return;
  updatePosted_ = true;
  std::weak_ptr<ScreenHost*> alive = alive_;
  mainQueue_->async([alive] {
    if (auto host = alive.lock()) (*host)->update();
  });
}

// The main thread is the one that constructed the host.
bool ScreenHost::isMainThread() const { return std::this_thread::get_id() == owner_; }

bool ScreenHost::isEvaluatingBody() const { return builder_.isEvaluatingBody(); }

double ScreenHost::shownValue(const std::string& key, double target) const {
  const auto shown = tracks_.sample(key, roundTime_, {target});
  return shown.empty() ? target : shown.front();
}

void ScreenHost::postToMain(std::function<void()> work) { mainQueue_->async(std::move(work)); }

// The deadline stays unset until waitForTasks first waits on the task.
void ScreenHost::startTask(std::function<void()> work) { tasks_.push_back({Task::run(std::move(work)), std::nullopt}); }

// Waits for each started task until it ends or its wait is used up; true when
// one ended (it may have posted work).
bool ScreenHost::waitForTasks() {
  bool ended = false;
  for (size_t i = 0; i < tasks_.size();) {
    StartedTask& started = tasks_[i];
    // The wait budget starts at the first wait, not when the task started.
    if (!started.deadline) started.deadline = std::chrono::steady_clock::now() + taskWait_;
    const Task task = started.task;
    if (!task.waitUntil(*started.deadline)) {
      ++i;
      continue;
    }
    // Removed before the rethrowing wait, so the list stays consistent if it throws; i does not
    // advance past the next task.
    tasks_.erase(tasks_.begin() + static_cast<std::ptrdiff_t>(i));
    ended = true;
    task.wait();  // rethrows what it threw
  }
  return ended;
}

void ScreenHost::runUntilIdle() {
  for (;;) {
    const bool waited = waitForTasks();
    // Stops only when no task ended and the queue ran nothing, since either one may have produced
    // more work.
    if (mainQueue_->runPending() == 0 && !waited) return;
  }
}

void ScreenHost::advance(Duration delta) {
  auto manual = std::dynamic_pointer_cast<ManualClock>(clock_);
  if (!manual) throw std::logic_error("ScreenHost::advance needs a ManualClock");
  // A negative delta counts as zero.
  const TimePoint end = manual->now() + std::max(delta, Duration::zero());
  runUntilIdle();
  // Steps to each due timer in turn. With delta 1 s and timers at 0.3 s and 0.8 s, the clock moves
  // 0.3, then 0.5, then the final 0.2, draining work after each step.
  while (auto next = manual->nextDue()) {
    if (*next > end) break;
    // Clamped to zero for a timer that is already overdue.
    manual->advance(std::max(*next - manual->now(), Duration::zero()));
    runUntilIdle();
  }
  manual->advance(end - manual->now());
  runUntilIdle();
  sample();
  runUntilIdle();  // completions due now
}

void ScreenHost::advance(double seconds) {
  advance(std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds)));
}

// Seconds since the host was constructed.
double ScreenHost::now() const { return std::chrono::duration<double>(clock_->now() - epoch_).count(); }

namespace {
void collectTransitionKeys(const Node& node, std::set<std::string>& keys) {
  // Ghosts are skipped, so a ghost never counts as present.
  if (node.ghost) return;
  if (auto* transition = dynamic_cast<const TransitionNode*>(&node)) keys.insert(transition->key);
  for (auto& child : node.children) collectTransitionKeys(*child, keys);
}

// Whether an animatable modifier of the live tree (ghosts are never built
// again) shows another value than it was built for.
bool hasStaleAnimatableData(const Node& node) {
  if (node.ghost) return false;
  if (auto* data = dynamic_cast<const AnimatableDataNode*>(&node); data && data->isStale()) return true;
  return std::any_of(node.children.begin(), node.children.end(),
                     [](const auto& child) { return hasStaleAnimatableData(*child); });
}

template <class F>
void eachNode(Node& node, const F& visit) {
  visit(node);
  for (auto& child : node.children) eachNode(*child, visit);
}
}  // namespace

// Starts the tracks of the values this round changed, turns removed transitions
// into ghosts and shows the values at the clock's time.
void ScreenHost::resolveAnimations(const std::shared_ptr<Node>& previous) {
  std::set<std::string> present;
  collectTransitionKeys(*tree_, present);
  // A ghost whose container went this round goes with it.
  std::erase_if(ghosts_, [&](const auto& ghost) {
    return present.count(ghost->key) > 0 || builder_.removesContainerOf(ghost->key);
  });
  if (previous) keepGhosts(*previous, present);
  const double t = roundTime_;
  eachNode(*tree_, [&](Node& node) {
    // A node's own animation takes precedence over the update's transaction.
    const std::optional<Animation> animation = node.animation ? node.animation : transaction_;
    for (const AnimatedValue& value : node.animated) {
      tracks_.setTarget(value.key, value.target, animation, t, transactionGroups_, value.inserted);
    }
  });
  // Ghosts are re-appended to each new root as its last children, so they draw above everything
  // else.
  for (auto& ghost : ghosts_) {
    ghost->parent = tree_.get();
    tree_->children.push_back(ghost);
  }
  show(t);
}

void ScreenHost::keepGhosts(Node& previous, const std::set<std::string>& present) {
  // Stops descending at the first transition that vanished; ghosts already in the old tree are
  // left alone.
  if (previous.ghost) return;
  if (auto* transition = dynamic_cast<TransitionNode*>(&previous); transition && !present.count(transition->key)) {
    if (builder_.removesContainerOf(transition->key)) return;
    // With no transaction and no tagged animation, the transition disappears at once.
    const auto animation = transaction_ ? transaction_ : builder_.tagFor(transition->key);
    if (!animation) return;
    tracks_.setTarget(transition->key, {0}, animation, roundTime_, transactionGroups_);
    // A track that is not running after being set, such as one with no animation, leaves no ghost.
    if (!tracks_.isRunning(transition->key)) return;
    transition->ghost = true;
    ghosts_.push_back(std::static_pointer_cast<TransitionNode>(transition->shared_from_this()));
    return;
  }
  for (auto& child : previous.children) keepGhosts(*child, present);
}

// Outside an update, a frame whose animatable modifiers moved is built again.
void ScreenHost::sample() {
  // Shows the current clock time; stale animatable modifiers trigger a full update.
  if (!tree_) return;
  show(now());
  if (staleAnimatableData_) update();
}

void ScreenHost::show(double t) {
  // Completions of the tracks that have finished are posted, not run inline.
  for (auto& done : tracks_.finish(t)) mainQueue_->async(std::move(done));
  eachNode(*tree_, [&](Node& node) {
    if (node.animated.empty()) return;
    // Resets opacity and the animating flag before the tracks' values are applied to animated
    // nodes.
    node.opacity = 1;
    node.animating = false;
    for (const AnimatedValue& value : node.animated) {
      value.show(node, tracks_.sample(value.key, t, value.target));
      node.animating = node.animating || tracks_.isRunning(value.key);
    }
  });
  staleAnimatableData_ = hasStaleAnimatableData(*tree_);
  // Ghosts whose track has ended leave the tree.
  std::erase_if(ghosts_, [&](const auto& ghost) {
    if (tracks_.isRunning(ghost->key)) return false;
    std::erase(tree_->children, ghost);
    return true;
  });
  scheduleEnd();
}

// A timer at the next track end, so that its completion runs on time.
void ScreenHost::scheduleEnd() {
  const std::optional<double> next = tracks_.nextEnd();
  // Nothing to do when the next end time has not changed.
  if (next == endTimerAt_) return;
  if (endTimerAt_) clock_->cancel(endTimer_);
  endTimerAt_ = next;
  if (!next) return;
  std::weak_ptr<ScreenHost*> alive = alive_;
  std::weak_ptr<RunLoopQueue> queue = mainQueue_;
  // A microsecond late, so that the track has surely ended when it runs.
  const TimePoint when =
      epoch_ + std::chrono::ceil<Duration>(std::chrono::duration<double>(*next)) + std::chrono::microseconds(1);
  // Both handles are weak, so the timer does nothing once the host or its queue is gone.
  endTimer_ = clock_->schedule(when, [alive, queue] {
    if (auto main = queue.lock()) {
      main->async([alive] {
        if (auto host = alive.lock()) (*host)->sample();
      });
    }
  });
}

Found ScreenHost::find(const Query& query) const {
  std::vector<NodeRef> found;
  if (query.scope) {
    // A scoped search covers only the scope node's descendants, never the scope node itself.
    for (auto& child : query.scope->node().children) collect(child, query, found);
  } else if (tree_) {
    collect(tree_, query, found);
  }
  if (query.index) {
    // An out-of-range index gives no match.
    found = *query.index < found.size() ? std::vector<NodeRef>{found[*query.index]} : std::vector<NodeRef>{};
  }
  return Found(std::move(found), query.description, dump());
}

NodeRef ScreenHost::root() const { return NodeRef(tree_); }

// Taps the centre of the part of the frame left inside all clipping ancestors. The point is then
// mapped through each effect from the node up to the root, giving screen coordinates.
TapResult ScreenHost::tap(const NodeRef& ref) {
  // The visible part of the frame: inside every clipping ancestor.
  std::optional<Rect> visible = ref.frame();
  for (const Node* n = ref.node().parent; n && visible; n = n->parent) {
    if (n->clips) visible = intersection(*visible, n->frame);
  }
  // A node clipped away entirely is reported back as not tapped.
  if (!visible) return {false, ref};
  Point p{visible->origin.x + visible->size.width / 2, visible->origin.y + visible->size.height / 2};
  for (const Node* n = &ref.node(); n; n = n->parent) p = n->effect().apply(p);
  return tap(p);
}

TapResult ScreenHost::tap(Point point) {
  if (!tree_) return {};
  Node* hit = hitTest(*tree_, point);
  if (!hit) return {};
  Node* handler = handlerAbove(hit);
  // A hit with no handler above it returns the hit node, marked as not tapped.
  if (!handler) return {false, NodeRef(hit->shared_from_this())};
  NodeRef target(handler->shared_from_this());
  if (!target.isEnabled()) return {false, target};
  // The action is copied before it runs, so it stays valid even if running it replaces the
  // handler's node.
  auto action = handler->action;
  action();
  runUntilIdle();
  return {true, target};
}

std::optional<NodeRef> ScreenHost::handlerAt(Point point) const {
  Node* hit = tree_ ? hitTest(*tree_, point) : nullptr;
  Node* handler = hit ? handlerAbove(hit) : nullptr;
  if (!handler) return std::nullopt;
  return NodeRef(handler->shared_from_this());
}

bool ScreenHost::type(const NodeRef& ref, const std::string& text) {
  TextFieldNode* field = nullptr;
  // Looks first at the node and its ancestors, then for exactly one text field inside.
  for (Node* n = &ref.node(); n && !field; n = n->parent) field = dynamic_cast<TextFieldNode*>(n);
  if (!field) {
    auto inside = find(byKind("TextField").within(ref));
    if (inside.count() == 1) field = dynamic_cast<TextFieldNode*>(&inside.one().node());
  }
  if (!field || !NodeRef(field->shared_from_this()).isEnabled()) return false;
  auto binding = field->text;
  auto focus = field->focus;
  // Appends to the current text rather than replacing it, then gives the field focus.
  binding.set(binding.get() + text);
  if (focus) focus->set(true);
  runUntilIdle();
  return true;
}

std::optional<NodeRef> ScreenHost::alert() const {
  const Found shown = find(byKind("Alert"));
  if (shown.count() == 0) return std::nullopt;
  // The last Alert in tree order.
  return shown.all().back();
}

void ScreenHost::presentAlert(std::string title, std::string message, std::vector<AlertButton> buttons) {
  hostAlerts_.push_back({std::move(title), std::move(message), std::move(buttons)});
  elementChanged(std::nullopt, nullptr);
}

void ScreenHost::scroll(const NodeRef& scrollView, double offset) {
  auto* scroll = dynamic_cast<const ScrollNode*>(&scrollView.node());
  if (!scroll) throw UIError("scroll: not a scroll view: " + scrollView.kind() + "\n" + dump());
  // Keyed by scroll path, so the offset survives rebuilds; the update applies it immediately.
  scrollOffsets_[scroll->path] = finiteOrZero(offset);
  update();
}

std::string ScreenHost::dump() const {
  std::string out;
  if (tree_) dumpNode(*tree_, 0, out);
  return out;
}

}  // namespace Quellora::platform::ui

namespace Quellora::platform::ui {

void ScreenHost::draw(cairo_t* cr, std::optional<TimePoint> at) const {
  if (!tree_) return;
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  // The canvas scale comes from the context's matrix, in the same way as the renderer's unit.
  Canvas canvas(cr, at.value_or(clock_->now()), std::sqrt(std::abs(m.xx * m.yy - m.xy * m.yx)));
  renderNode(canvas, *tree_);
}

Snapshot ScreenHost::render(std::optional<TimePoint> at, std::optional<double> scale) const {
  return Snapshot::render(*tree_, screen_.size, scale.value_or(defaults::snapshotScale), at.value_or(clock_->now()));
}

void ScreenHost::snapshot(const std::filesystem::path& path, std::optional<TimePoint> at) const {
  if (!render(at).writePNG(path)) throw UIError("cannot write the snapshot " + path.string());
}

ColorComponents ScreenHost::pixel(double x, double y) const {
  const TimePoint now = clock_->now();
  // The cached frame is reused while the tree generation and the clock time are both unchanged.
  if (!frame_ || frameGeneration_ != generation_ || frameTime_ != now) {
    frame_ = render(now);
    frameGeneration_ = generation_;
    frameTime_ = now;
  }
  return frame_->pixel(x, y);
}

}  // namespace Quellora::platform::ui
