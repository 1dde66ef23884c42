/*
 * Builds queries that pair a human-readable description with a node predicate. ScreenHost::find
 * evaluates the predicate over the tree. within and nth return modified copies that add a scope or
 * an index and extend the description. byType compares demangled type names against the owner
 * names recorded on nodes.
 */
#include "platform/ui/Query.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>

#include "platform/ui/ImageNode.h"
#include "platform/ui/Nodes.h"

namespace Quellora::platform::ui {

// The description names the scope node's kind, for example: text "OK" within VStack.
Query Query::within(const NodeRef& ref) const {
  Query q = *this;
  q.scope = ref;
  q.description += " within " + ref.kind();
  return q;
}

// For example, nth(2) appends " #2".
Query Query::nth(size_t n) const {
  Query q = *this;
  q.index = n;
  q.description += " #" + std::to_string(n);
  return q;
}

Query byText(std::string text) {
  return {"text \"" + text + "\"",
          [text](const Node& n) {
            // Nodes that are not text nodes fail the cast and simply do not match.
            auto* t = dynamic_cast<const TextNode*>(&n);
            return t && t->request.text == text;
          },
          std::nullopt, std::nullopt};
}

Query byId(std::string testId) {
  return {"id \"" + testId + "\"", [testId](const Node& n) { return n.testId == testId; }, std::nullopt, std::nullopt};
}

Query byImage(std::string name) {
  return {"image \"" + name + "\"",
          [name](const Node& n) {
            auto* image = dynamic_cast<const ImageNode*>(&n);
            return image && image->source.name == name;
          },
          std::nullopt, std::nullopt};
}

Query byKind(std::string kind) {
  return {"kind " + kind, [kind](const Node& n) { return n.kind == kind; }, std::nullopt, std::nullopt};
}

Query byTypeName(std::string typeName) {
  return {"type " + typeName,
          [typeName](const Node& n) {
            // Matches when the name appears anywhere in the node's owner list.
            return std::find(n.owners.begin(), n.owners.end(), typeName) != n.owners.end();
          },
          std::nullopt, std::nullopt};
}

std::string demangledTypeName(const std::type_info& type) {
  int status = 0;
  // The returned buffer is malloc-allocated and freed below; on failure the mangled name is used
  // instead.
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string text = status == 0 && name ? name : type.name();
  std::free(name);
  return text;
}

}  // namespace Quellora::platform::ui
