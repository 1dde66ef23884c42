/*
 * Implements screens as observable controllers: the setters below report changed() before they
 * mutate, so a host observing them redraws. present links controllers into a chain, and a
 * navigation stack extends that chain with its top; chainToTop walks both links to find what is on
 * screen. WindowScene records orientation requests under its own mutex and can refuse them.
 * ControllerHostView wraps a root controller in a composite that observes every controller in its
 * chain and shows the last one.
 */
#include "platform/ui/ViewController.h"

#include <cstdint>

#include "platform/ui/Ctx.h"

namespace Quellora::platform::ui {

ViewController::ViewController(View root) : root_(std::move(root)) {}

void ViewController::loadViewIfNeeded() {
  if (loaded_) return;
  loaded_ = true;
  viewDidLoad();
}

void ViewController::setRootView(View root) {
  changed();
  root_ = std::move(root);
}

void ViewController::setBackgroundColor(std::optional<Color> color) {
  changed();
  backgroundColor_ = std::move(color);
}

NavigationController* ViewController::navigationController() const {
  // The cast holds because navigation_ is set only by adopt, which stores a NavigationController.
  return static_cast<NavigationController*>(navigation_.lock().get());
}

void ViewController::present(std::shared_ptr<ViewController> controller, bool animated,
                             std::function<void()> completion) {
  changed();
  presented_ = std::move(controller);
  lastPresentAnimated_ = animated;
  // The completion runs at once, without waiting for any presentation animation.
  if (completion) completion();
}

std::vector<std::shared_ptr<ViewController>> ViewController::chainToTop() {
  std::vector<std::shared_ptr<ViewController>> chain{shared_from_this()};
  while (true) {
    const auto& current = chain.back();
    if (current->presented_) {
      chain.push_back(current->presented_);
    } else if (auto* stack = dynamic_cast<NavigationController*>(current.get()); stack && stack->topViewController() &&
                                                                               stack->topViewController() != current) {
      chain.push_back(stack->topViewController());
    } else {
      return chain;
    }
  }
}

std::shared_ptr<ViewController> ViewController::topController() { return chainToTop().back(); }

View ViewController::view() const {
  if (!backgroundColor_) return root_;
  return root_.background(View(*backgroundColor_));
}

void ViewController::changed() { objectWillChange().send(); }

std::shared_ptr<NavigationController> NavigationController::create(std::shared_ptr<ViewController> root) {
  // The constructor is private, so make_shared cannot reach it; the stack must be owned by a
  // shared_ptr before adopt calls shared_from_this.
  auto stack = std::shared_ptr<NavigationController>(new NavigationController());
  stack->adopt(root);
  stack->stack_.push_back(std::move(root));
  return stack;
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> controller, bool animated) {
  changed();
  adopt(controller);
  pushes_.push_back({controller, animated});
  stack_.push_back(std::move(controller));
}

std::shared_ptr<ViewController> NavigationController::topViewController() const {
  return stack_.empty() ? nullptr : stack_.back();
}

std::shared_ptr<ViewController> NavigationController::popViewController() {
  // The root is never popped: a stack of one returns null and reports no change.
  if (stack_.size() < 2) return nullptr;
  changed();
  auto top = std::move(stack_.back());
  stack_.pop_back();
  // This clears the back link, so the popped controller's navigationController() becomes null;
  // pushes_ still keeps its push.
  top->navigation_.reset();
  return top;
}

void NavigationController::adopt(const std::shared_ptr<ViewController>& controller) {
  controller->navigation_ = std::static_pointer_cast<ViewController>(shared_from_this());
}

void WindowScene::requestGeometryUpdate(unsigned interfaceOrientations, const ErrorHandler& errorHandler) {
  std::optional<std::string> refusal;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(interfaceOrientations);
    // The refusal is copied under the lock and the handler is called after it is released, so the
    // handler can call back into this scene without deadlocking.
    refusal = refusal_;
  }
  if (refusal && errorHandler) errorHandler(*refusal);
}

std::vector<unsigned> WindowScene::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void WindowScene::setRefusal(std::optional<std::string> reason) {
  std::lock_guard lock(mutex_);
  refusal_ = std::move(reason);
}

namespace {
std::mutex scenesMutex;
std::vector<std::shared_ptr<Scene>> scenes;

struct ControllerHost {
  std::shared_ptr<ViewController> root;
  View body(Ctx& ctx) const {
    const auto chain = root->chainToTop();
    // Loaded before observing: what viewDidLoad sets is not a change seen here.
    chain.back()->loadViewIfNeeded();
    for (const auto& controller : chain) ctx.observe(*controller);
    // A controller of its own identity: another controller on top starts fresh state.
    return chain.back()->view().id(std::to_string(reinterpret_cast<uintptr_t>(chain.back().get())));
  }
};
}  // namespace

std::vector<std::shared_ptr<Scene>> connectedScenes() {
  std::lock_guard lock(scenesMutex);
  return scenes;
}

void setConnectedScenes(std::vector<std::shared_ptr<Scene>> connected) {
  std::lock_guard lock(scenesMutex);
  scenes = std::move(connected);
}

View ControllerHostView(std::shared_ptr<ViewController> root) { return View(ControllerHost{std::move(root)}); }

}  // namespace Quellora::platform::ui
