#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <typeinfo>

#include "platform/ui/NodeRef.h"

namespace Quellora::platform::ui {

// What ScreenHost::find looks for.
struct Query {
  std::string description;
  std::function<bool(const Node&)> matches;
  std::optional<NodeRef> scope;
  std::optional<size_t> index;

  // Only nodes below `ref`.
  Query within(const NodeRef& ref) const;
  // Only the n-th match (from 0), in tree order.
  Query nth(size_t n) const;
};

Query byText(std::string text);
Query byId(std::string testId);
// Images whose asset key, file path or symbol name is `name`.
Query byImage(std::string name);
// Nodes of a primitive kind ("Text", "Button", "VStack", ...).
Query byKind(std::string kind);
// Nodes made by the body of the composite type (demangled name).
Query byTypeName(std::string typeName);
std::string demangledTypeName(const std::type_info& type);
template <class T>
Query byType() {
  return byTypeName(demangledTypeName(typeid(T)));
}

}  // namespace Quellora::platform::ui
