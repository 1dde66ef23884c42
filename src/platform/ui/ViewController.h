#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "quellora/platform/foundation/ObservableObject.h"
#include "platform/ui/View.h"

namespace Quellora::platform::ui {

// Interface orientations as a bit mask (the phone's values).
namespace InterfaceOrientationMask {
constexpr unsigned portrait = 2;
constexpr unsigned portraitUpsideDown = 4;
constexpr unsigned landscapeRight = 8;
constexpr unsigned landscapeLeft = 16;
constexpr unsigned landscape = landscapeLeft | landscapeRight;  // 24
constexpr unsigned allButUpsideDown = portrait | landscape;      // 26
}  // namespace InterfaceOrientationMask

enum class ModalPresentationStyle { automatic, fullScreen };

class NavigationController;

// A screen as an object: a root view (loaded once, then viewDidLoad), what it
// presents full screen, the navigation stack it sits in and the orientations it
// supports. State changes report objectWillChange, so a host showing it redraws.
// Main thread only.
class ViewController : public ObservableObject, public std::enable_shared_from_this<ViewController> {
 public:
  explicit ViewController(View root = View());
  ~ViewController() override = default;
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;

  // Runs viewDidLoad the first time.
  void loadViewIfNeeded();
  bool isViewLoaded() const { return loaded_; }
  virtual void viewDidLoad() {}

  virtual unsigned supportedInterfaceOrientations() const { return InterfaceOrientationMask::allButUpsideDown; }
  virtual bool shouldAutorotate() const { return true; }

  const View& rootView() const { return root_; }
  void setRootView(View root);
  // The root view's background: absent draws nothing (transparent).
  const std::optional<Color>& backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<Color> color);

  ModalPresentationStyle modalPresentationStyle = ModalPresentationStyle::automatic;

  // The stack this controller was pushed on (or is the root of), if any.
  NavigationController* navigationController() const;
  void present(std::shared_ptr<ViewController> controller, bool animated, std::function<void()> completion = {});
  const std::shared_ptr<ViewController>& presentedViewController() const { return presented_; }
  // Whether the last present asked for animation.
  bool lastPresentAnimated() const { return lastPresentAnimated_; }

  // What is on screen: the top of the presented chain, then of a navigation stack.
  std::shared_ptr<ViewController> topController();
  // The controllers from this one to the top (each observed by a host).
  std::vector<std::shared_ptr<ViewController>> chainToTop();
  // The root view over its background.
  View view() const;

 protected:
  void changed();

 private:
  friend class NavigationController;
  View root_;
  std::optional<Color> backgroundColor_;
  bool loaded_ = false;
  std::shared_ptr<ViewController> presented_;
  bool lastPresentAnimated_ = false;
  std::weak_ptr<ViewController> navigation_;
};

// A stack of controllers, the last on top.
class NavigationController final : public ViewController {
 public:
  struct Push {
    std::shared_ptr<ViewController> controller;
    bool animated = false;
  };

  static std::shared_ptr<NavigationController> create(std::shared_ptr<ViewController> root);

  void pushViewController(std::shared_ptr<ViewController> controller, bool animated);
  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
  std::shared_ptr<ViewController> topViewController() const;
  // Takes the top controller off, never the root; the one taken off, if any.
  std::shared_ptr<ViewController> popViewController();
  // Every push so far, with its animated flag.
  const std::vector<Push>& pushes() const { return pushes_; }

 private:
  NavigationController() = default;
  void adopt(const std::shared_ptr<ViewController>& controller);

  std::vector<std::shared_ptr<ViewController>> stack_;
  std::vector<Push> pushes_;
};

class Scene {
 public:
  virtual ~Scene() = default;
};

// The window scene: geometry requests are recorded; a test may make it refuse them.
class WindowScene final : public Scene {
 public:
  using ErrorHandler = std::function<void(const std::string& localizedDescription)>;

  // Asks for the interface orientations; a refusal calls `errorHandler` with the reason.
  void requestGeometryUpdate(unsigned interfaceOrientations, const ErrorHandler& errorHandler);
  std::vector<unsigned> requests() const;
  // Refuses every later request with this reason (absent: accepts them).
  void setRefusal(std::optional<std::string> reason);

 private:
  mutable std::mutex mutex_;
  std::vector<unsigned> requests_;
  std::optional<std::string> refusal_;
};

// The application's connected scenes (none until a host connects one).
std::vector<std::shared_ptr<Scene>> connectedScenes();
void setConnectedScenes(std::vector<std::shared_ptr<Scene>> scenes);

// Shows the top controller of `root`'s chain, redrawing when any of them changes.
View ControllerHostView(std::shared_ptr<ViewController> root);

}  // namespace Quellora::platform::ui
