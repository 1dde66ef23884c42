#pragma once

#include <memory>

#include "platform/ui/HostedView.h"
#include "platform/ui/Node.h"

namespace Quellora::platform::ui {

// The node of a representable: its hosted view sized by its intrinsic size (the
// proposal when it has none); empty when making the view failed.
class HostedNode final : public Node {
 public:
  explicit HostedNode(std::shared_ptr<HostedView> hosted) : Node("Hosted"), view(std::move(hosted)) {}
  bool isOpaqueToTaps() const override { return view != nullptr; }
  void draw(Canvas& canvas) const override;

  std::shared_ptr<HostedView> view;

 protected:
  Size measure(const Proposal& p) override;
};

}  // namespace Quellora::platform::ui
