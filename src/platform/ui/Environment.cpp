/*
 * Stores environment values copy-on-write: each setter copies the shared map and swaps in the
 * copy, so other EnvironmentValues that shared the old map, such as a parent's, keep their values.
 */
#include "platform/ui/Environment.h"

namespace Quellora::platform::ui {

void EnvironmentValues::put(const void* key, std::shared_ptr<const void> value) {
  auto copy = values_ ? std::make_shared<Map>(*values_) : std::make_shared<Map>();
  (*copy)[key] = std::move(value);
  values_ = std::move(copy);
}

std::shared_ptr<void> EnvironmentValues::object(std::type_index type) const {
  // With no object set yet the map pointer is still null.
  if (!objects_) return nullptr;
  auto it = objects_->find(type);
  return it == objects_->end() ? nullptr : it->second;
}

void EnvironmentValues::setObject(std::type_index type, std::shared_ptr<void> object) {
  using Objects = std::map<std::type_index, std::shared_ptr<void>>;
  auto copy = objects_ ? std::make_shared<Objects>(*objects_) : std::make_shared<Objects>();
  (*copy).insert_or_assign(type, std::move(object));
  objects_ = std::move(copy);
}

}  // namespace Quellora::platform::ui
