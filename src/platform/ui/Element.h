#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/ui/Animation.h"
#include "platform/ui/CancelToken.h"
#include "quellora/Subscription.h"

namespace Quellora::platform::ui {

// What elements need from the host that owns them.
class UpdateSink {
 public:
  // A change was made (tagged with an animation or not): schedule one coalesced
  // update. A completion group is held until the tracks of that update end.
  virtual void elementChanged(const std::optional<Animation>& animation, std::shared_ptr<CompletionGroup> group) = 0;
  virtual bool isMainThread() const = 0;
  virtual bool isEvaluatingBody() const = 0;
  // The value an animated property `key` shows now (`target` when it has none).
  virtual double shownValue(const std::string& key, double target) const = 0;
  // Runs `work` later on the main thread.
  virtual void postToMain(std::function<void()> work) = 0;
  // Runs `work` on the worker pool.
  virtual void startTask(std::function<void()> work) = 0;
  // What is drawn changed without a change of state (a hosted view's new picture).
  virtual void displayChanged() = 0;

 protected:
  ~UpdateSink() = default;
};

// The persistent part of a view identity: state slots, subscriptions, the last
// values seen by onChange and the lifecycle flags.
class Element {
 public:
  Element(UpdateSink& host, std::string identity) : host_(&host), identity_(std::move(identity)) {}

  const std::string& identity() const { return identity_; }
  bool isRemoved() const { return host_ == nullptr; }
  void markRemoved() {
    host_ = nullptr;
    lifetime_.cancel();
  }
  // Cancelled when the element is removed: guards timers and task results made for it.
  const CancelToken& lifetime() const { return lifetime_; }

  // The slot `name` of the given type (made empty on first use). Using one name
  // with two types is a programming error and throws.
  std::shared_ptr<void>& slot(const std::string& name, std::type_index type);

  // Runs `store` on the main thread and marks the element dirty when it reports
  // a change. Refused inside a body; ignored once the element is gone.
  static void write(const std::weak_ptr<Element>& element, std::function<bool()> store);
  // Asks for an update of the element; from another thread only posts the request.
  static void markDirty(const std::weak_ptr<Element>& element);
  // Tells the host that the element draws differently now; from another thread only posts it.
  static void markNeedsDisplay(const std::weak_ptr<Element>& element);

  // Subscriptions made by the current evaluation of the body.
  void keep(Subscription subscription) { subscriptions_.push_back(std::move(subscription)); }
  void dropSubscriptions() { subscriptions_.clear(); }

  // Run when the element is removed.
  std::vector<std::function<void()>> disappearActions;

 private:
  struct Slot {
    std::type_index type;
    std::shared_ptr<void> value;
  };
  UpdateSink* host_;
  std::string identity_;
  CancelToken lifetime_;
  std::map<std::string, Slot> slots_;
  std::vector<Subscription> subscriptions_;
};

}  // namespace Quellora::platform::ui
