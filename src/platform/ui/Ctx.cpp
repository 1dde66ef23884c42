/*
 * Connects a body's element to change sources: each subscription captures only a weak pointer and
 * is kept on the element, so a change marks it dirty without keeping it alive.
 */
#include "platform/ui/Ctx.h"

#include "platform/Services.h"
#include "platform/foundation/UserDefaults.h"

namespace Quellora::platform::ui {

void Ctx::observe(const ObservableObject& object) {
  std::weak_ptr<Element> weak = element_;
  element_->keep(object.objectWillChange().subscribe([weak] { Element::markDirty(weak); }));
}

void Ctx::observeDefaults(const std::string& key) {
  std::weak_ptr<Element> weak = element_;
  element_->keep(Services::current().userDefaults()->subscribe([weak, key](const std::string& changed) {
    if (changed == key) Element::markDirty(weak);
  }));
}

}  // namespace Quellora::platform::ui
