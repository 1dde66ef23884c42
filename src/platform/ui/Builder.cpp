/*
 * Builds node trees from views during a round and keeps elements by path across rounds. beginRound
 * clears the round's records; building visits elements through element, and sweep then removes
 * those not visited, returning their disappear actions for the caller to run.
 */
#include "platform/ui/Builder.h"

#include <algorithm>
#include <string_view>

#include "platform/ui/Nodes.h"

namespace Quellora::platform::ui {

void Builder::beginRound() {
  visited_.clear();
  appearActions_.clear();
  changeActions_.clear();
  tagged_.clear();
  presented_.clear();
  bars_.clear();
}

std::optional<Animation> Builder::tagFor(const std::string& key) const {
  std::optional<Animation> found;
  size_t longest = 0;
  for (const auto& [path, animation] : tagged_) {
    // The longest tagged path that prefixes the key wins, later entries on ties: with tags at "/a"
    // and "/a/b", key "/a/b/c" takes the "/a/b" tag. The prefix need not end at a '/'.
    if (key.compare(0, path.size(), path) == 0 && path.size() >= longest) {
      longest = path.size();
      found = animation;
    }
  }
  return found;
}

void Builder::present(const std::string& key, NodePtr node) {
  auto same = std::find_if(presented_.begin(), presented_.end(), [&](const auto& shown) { return shown.first == key; });
  if (same != presented_.end()) {
    // Presenting a key again replaces its node but keeps its original place; takePresented returns
    // nodes in that order and empties the list.
    same->second = std::move(node);
  } else {
    presented_.emplace_back(key, std::move(node));
  }
}

std::vector<NodePtr> Builder::takePresented() {
  std::vector<NodePtr> nodes;
  for (auto& [key, node] : std::exchange(presented_, {})) nodes.push_back(std::move(node));
  return nodes;
}

bool Builder::removesContainerOf(const std::string& key) const {
  // outer is the key up to its last branch, index or id marker: for "/root/list/#3/text" it is
  // "/root/list". True when an element at outer, or at an ancestor ending on a '/', was not
  // visited this round.
  size_t cut = 0;
  for (const char* marker : {"/branch", "/#", "/id="}) {
    const size_t at = key.rfind(marker);
    if (at != std::string::npos) cut = std::max(cut, at);
  }
  const std::string_view outer(key.data(), cut);
  for (const auto& [path, element] : elements_) {
    if (visited_.count(path) || path.size() > outer.size() || outer.compare(0, path.size(), path) != 0) continue;
    if (path.size() == outer.size() || outer[path.size()] == '/') return true;
  }
  return false;
}

std::vector<NodePtr> Builder::build(const View& view, const BuildSite& site) {
  std::vector<NodePtr> nodes;
  view.impl()->build(*this, site, nodes);
  const bool enabled = site.environment.get(env::isEnabled);
  for (auto& node : nodes) {
    node->screen = &screen_;
    // A disabled environment forces each node off; enabled nodes keep what they built.
    if (!enabled) node->enabled = false;
    // Only direct children are reparented here; deeper levels were set when those children were
    // built.
    for (auto& child : node->children) child->parent = node.get();
  }
  return nodes;
}

std::vector<NodePtr> Builder::buildChild(const View& view, const BuildSite& parent, const std::string& component) {
  return build(view, {parent.path + "/" + component + ":" + view.impl()->name(), parent.environment});
}

NodePtr Builder::buildSingle(const View& view, const BuildSite& parent, const std::string& component) {
  auto nodes = buildChild(view, parent, component);
  if (nodes.size() == 1) return nodes.front();
  NodePtr stack;
  // Zero nodes become an EmptyNode and several a centered ZStack, so the caller always gets
  // exactly one node.
  if (nodes.empty()) {
    stack = std::make_shared<EmptyNode>();
  } else {
    stack = std::make_shared<ZStackNode>(Alignment::center());
    stack->children = std::move(nodes);
    for (auto& child : stack->children) child->parent = stack.get();
  }
  stack->screen = &screen_;
  return stack;
}

std::shared_ptr<Element> Builder::element(const std::string& path, bool* made) {
  visited_.insert(path);
  auto& slot = elements_[path];
  // Set to true only when the element is created on this call.
  if (made) *made = !slot;
  if (!slot) slot = std::make_shared<Element>(host_, path);
  return slot;
}

std::vector<std::function<void()>> Builder::sweep() {
  std::vector<std::shared_ptr<Element>> removed;
  for (auto it = elements_.begin(); it != elements_.end();) {
    if (visited_.count(it->first)) {
      ++it;
      continue;
    }
    removed.push_back(it->second);
    it = elements_.erase(it);
  }
  // Children first: a child's path extends its parent's.
  std::stable_sort(removed.begin(), removed.end(),
                   [](const auto& a, const auto& b) { return a->identity().size() > b->identity().size(); });
  std::vector<std::function<void()>> actions;
  for (auto& element : removed) {
    element->markRemoved();
    // Disappear actions are moved out, not run.
    for (auto& action : element->disappearActions) actions.push_back(std::move(action));
  }
  return actions;
}

void Builder::removeAll() {
  // Marks every element removed without collecting its disappear actions.
  for (auto& [path, element] : elements_) element->markRemoved();
  elements_.clear();
}

}  // namespace Quellora::platform::ui
