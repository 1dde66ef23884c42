/*
 * Implements an element's typed state slots and the three ways a change reaches the host: write
 * and markDirty schedule an update, while markNeedsDisplay asks only for a redraw. Each works
 * through a weak pointer, does nothing once the element is removed, and when called from another
 * thread reposts itself to the main thread.
 */
#include "platform/ui/Element.h"

#include <stdexcept>

namespace Quellora::platform::ui {

std::shared_ptr<void>& Element::slot(const std::string& name, std::type_index type) {
  // try_emplace leaves an existing slot untouched, so the check below compares against the type
  // the name was first used with.
  auto [it, added] = slots_.try_emplace(name, Slot{type, nullptr});
  if (it->second.type != type) throw std::logic_error("state \"" + name + "\" used with two types");
  return it->second.value;
}

void Element::write(const std::weak_ptr<Element>& weak, std::function<bool()> store) {
  auto element = weak.lock();
  if (!element || element->isRemoved()) return;
  UpdateSink& host = *element->host_;
  // Read here, on the calling thread, so a write posted from a worker still carries the caller's
  // animation and completion group.
  const std::optional<Animation> animation = currentAnimation();
  auto group = currentCompletion();
  if (!host.isMainThread()) {
    if (group) group->hold();  // until the main thread has made the write
    host.postToMain([weak, animation, group, store = std::move(store)]() mutable {
      withTransaction(animation, group, [&] { write(weak, std::move(store)); });
      if (!group) return;
      if (auto done = group->release()) done();
    });
    return;
  }
  if (host.isEvaluatingBody()) throw std::logic_error("state written inside body in " + element->identity_);
  if (store()) host.elementChanged(animation, std::move(group));
}

void Element::markDirty(const std::weak_ptr<Element>& weak) {
  auto element = weak.lock();
  if (!element || element->isRemoved()) return;
  UpdateSink& host = *element->host_;
  if (!host.isMainThread()) {
    host.postToMain([weak] { markDirty(weak); });
    return;
  }
  host.elementChanged(currentAnimation(), currentCompletion());
}

void Element::markNeedsDisplay(const std::weak_ptr<Element>& weak) {
  auto element = weak.lock();
  if (!element || element->isRemoved()) return;
  UpdateSink& host = *element->host_;
  if (!host.isMainThread()) {
    host.postToMain([weak] { markNeedsDisplay(weak); });
    return;
  }
  host.displayChanged();
}

}  // namespace Quellora::platform::ui
