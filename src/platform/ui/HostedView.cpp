/*
 * Sizes the node of a representable and builds it. The hosted object lives in a slot of the
 * element at the build path, so `make` runs only while that slot is empty and later builds reuse
 * it. Each build passes the current environment, runs `update` and hands a fresh HostedNode the
 * same shared view. The display request and any `dismantle` action are attached once, when the
 * view is made.
 */
#include "platform/ui/HostedView.h"

#include <exception>

#include "platform/log/OSLog.h"
#include "platform/ui/Builder.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/HostedNode.h"

namespace Quellora::platform::ui {

Size HostedNode::measure(const Proposal& p) {
  // With no view (make threw or returned null) the node takes no room.
  if (!view) return {};
  if (auto size = view->intrinsicSize()) return *size;
  // Absent axes fall back to defaults::absentShapeLength; given axes are taken as offered, even
  // infinite ones.
  return {p.width.value_or(defaults::absentShapeLength), p.height.value_or(defaults::absentShapeLength)};
}

namespace {
// What an identity keeps of its hosted object.
struct Hosted {
  std::shared_ptr<void> coordinator;
  std::shared_ptr<HostedView> view;
};

struct RepresentableImpl final : ViewImpl {
  explicit RepresentableImpl(RepresentableSpec s) : spec(std::move(s)) {}
  std::string name() const override { return "Representable"; }

  void build(Builder& b, const BuildSite& site, std::vector<NodePtr>& out) const override {
    auto element = b.element(site.path);
    auto& slot = element->slot("hosted", typeid(Hosted));
    if (!slot) slot = make(element, site.environment);
    auto hosted = std::static_pointer_cast<Hosted>(slot);
    if (hosted->view) {
      // The environment comes first, so `update` sees a view that already holds the current
      // values.
      hosted->view->environmentChanged(site.environment);
      if (spec.update) spec.update(*hosted->view, {hosted->coordinator, site.environment});
    }
    out.push_back(std::make_shared<HostedNode>(hosted->view));
  }

  std::shared_ptr<Hosted> make(const std::shared_ptr<Element>& owner, const EnvironmentValues& environment) const {
    Element& element = *owner;
    auto hosted = std::make_shared<Hosted>();
    // The coordinator is made first so that `make` receives it in its context.
    if (spec.makeCoordinator) hosted->coordinator = spec.makeCoordinator();
    try {
      if (spec.make) hosted->view = spec.make({hosted->coordinator, environment});
    } catch (const std::exception& error) {
      static const OSLog log("com.quellora.platform", "ui");
      log.log(OSLogType::error, "representable at " + element.identity() + " failed to make its view: " + error.what());
      hosted->view.reset();
    }
    if (hosted->view) {
      // Captures the element weakly: the element's slot keeps the view alive, and a strong capture
      // would make each keep the other alive.
      hosted->view->setDisplayRequest([weak = std::weak_ptr<Element>(owner)] { Element::markNeedsDisplay(weak); });
    }
    if (hosted->view && spec.dismantle) {
      // The action holds the Hosted strongly, so the view and coordinator stay alive for as long
      // as the action does.
      element.disappearActions.push_back([hosted, dismantle = spec.dismantle] {
        dismantle(*hosted->view, hosted->coordinator);
      });
    }
    return hosted;
  }

  RepresentableSpec spec;
};
}  // namespace

View Representable(RepresentableSpec spec) { return View(std::make_shared<RepresentableImpl>(std::move(spec))); }

}  // namespace Quellora::platform::ui
