#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Defaults.h"
#include "platform/ui/Element.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Node.h"
#include "platform/ui/View.h"

namespace Quellora::platform::ui {

// Where a view is built: its identity path and the environment it sees.
struct BuildSite {
  std::string path;
  EnvironmentValues environment;
};

// The internal side of a view value.
struct ViewImpl {
  virtual ~ViewImpl() = default;
  virtual std::string name() const = 0;
  // Appends the nodes this view makes (none, one, or several when it flattens).
  virtual void build(class Builder& builder, const BuildSite& site, std::vector<NodePtr>& out) const = 0;
};

// What the views inside a NavigationStack ask its bar to show.
struct NavigationBarContent {
  std::optional<std::string> title;
  std::vector<ToolbarItem> items;
  std::optional<bool> hidden;
  std::optional<TitleDisplayMode> displayMode;
  bool isShown() const { return !hidden.value_or(false) && (title || !items.empty()); }
  bool isLarge() const { return displayMode.value_or(TitleDisplayMode::automatic) != TitleDisplayMode::inlineTitle; }
  // The bar, with the large title's band when it has one.
  double height() const {
    return defaults::navigationBarHeight + (isLarge() ? defaults::largeTitleBandHeight : 0);
  }
};

// Builds node trees from views for one host, keeping the elements by identity.
class Builder {
 public:
  Builder(UpdateSink& host, const ScreenInfo& screen) : host_(host), screen_(screen) {}

  // Starts a round: nothing visited, no actions queued.
  void beginRound();
  // Builds `view` as child `index` of the site.
  std::vector<NodePtr> buildChild(const View& view, const BuildSite& parent, const std::string& component);
  // Builds `view` at exactly this site.
  std::vector<NodePtr> build(const View& view, const BuildSite& site);
  // One node for a view that must give one (several are stacked, none is empty).
  NodePtr buildSingle(const View& view, const BuildSite& parent, const std::string& component);

  // The element for a path, made (and queued to appear) on first use; marks it visited.
  std::shared_ptr<Element> element(const std::string& path, bool* made = nullptr);
  // Removes the elements not visited this round; returns their disappear actions,
  // children first.
  std::vector<std::function<void()>> sweep();

  // Records that the subtree at `path` shows an animated change this round.
  void tagPath(const std::string& path, const Animation& animation) { tagged_.emplace_back(path, animation); }
  // The tag over the identity `key`, if any (the innermost).
  std::optional<Animation> tagFor(const std::string& key) const;
  // Whether this round removes an element around the innermost conditional, ForEach
  // item or explicit id holding `key` (before the sweep): the view at `key` then went
  // with its container, and only the outermost removed view animates out.
  bool removesContainerOf(const std::string& key) const;

  // Nodes shown over the whole screen this round (alerts), topmost last. One
  // presented again from the same `key` (content a geometry reader builds each
  // time it is placed) replaces the earlier one.
  void present(const std::string& key, NodePtr node);
  // The nodes presented since the last call: while building, or while placing
  // (geometry readers build their content then).
  std::vector<NodePtr> takePresented();
  // The bar of the innermost NavigationStack being built (none outside one).
  NavigationBarContent* navigationBar() { return bars_.empty() ? nullptr : bars_.back(); }
  void pushNavigationBar(NavigationBarContent* bar) { bars_.push_back(bar); }
  void popNavigationBar() { bars_.pop_back(); }

  void queueAppear(std::function<void()> action) { appearActions_.push_back(std::move(action)); }
  void queueChange(std::function<void()> action) { changeActions_.push_back(std::move(action)); }
  std::vector<std::function<void()>> takeAppearActions() { return std::exchange(appearActions_, {}); }
  std::vector<std::function<void()>> takeChangeActions() { return std::exchange(changeActions_, {}); }

  UpdateSink& host() { return host_; }
  const ScreenInfo& screen() const { return screen_; }
  void setEvaluatingBody(bool evaluating) { evaluatingBody_ = evaluating; }
  bool isEvaluatingBody() const { return evaluatingBody_; }
  // Removes every element (the host is going away).
  void removeAll();
  size_t elementCount() const { return elements_.size(); }

 private:
  UpdateSink& host_;
  const ScreenInfo& screen_;
  std::map<std::string, std::shared_ptr<Element>> elements_;
  std::set<std::string> visited_;
  std::vector<std::function<void()>> appearActions_;
  std::vector<std::function<void()>> changeActions_;
  std::vector<std::pair<std::string, Animation>> tagged_;
  std::vector<std::pair<std::string, NodePtr>> presented_;
  std::vector<NavigationBarContent*> bars_;
  bool evaluatingBody_ = false;
};

}  // namespace Quellora::platform::ui
