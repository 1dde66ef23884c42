#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/foundation/Clock.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"

typedef struct _cairo cairo_t;

namespace Quellora::platform::ui {

// An object-style view a representable makes and keeps: it has an intrinsic size
// (absent: it takes the size offered) and draws itself at a time, by default its
// retained layer tree, whose root covers the view's rect.
class HostedView {
 public:
  HostedView() : layer(std::make_shared<Layer>()) {}
  virtual ~HostedView() = default;
  HostedView(const HostedView&) = delete;
  HostedView& operator=(const HostedView&) = delete;

  virtual std::optional<Size> intrinsicSize() const { return std::nullopt; }
  // When what it draws at `t` next changes as the clock moves (an animation's next
  // frame, a playing video's next picture); absent when it does not move.
  virtual std::optional<TimePoint> nextChange(TimePoint) const { return std::nullopt; }
  // Draws into `rect` (in the context's space) as shown at clock time `t`.
  virtual void draw(cairo_t* cr, const Rect& rect, TimePoint t) const;
  // The environment of the view that hosts it, before each update.
  virtual void environmentChanged(const EnvironmentValues&) {}
  // Asks the host to draw again (its layers changed); nothing while not hosted.
  void setNeedsDisplay() const {
    if (needsDisplay_) needsDisplay_();
  }
  void setDisplayRequest(std::function<void()> request) { needsDisplay_ = std::move(request); }

  std::shared_ptr<Layer> layer;

 private:
  std::function<void()> needsDisplay_;
};

// What make and update see: the coordinator and the hosting view's environment.
struct RepresentableContext {
  std::shared_ptr<void> coordinator;
  const EnvironmentValues& environment;
};

// A hosted object: `make` runs once per identity, `update` after each evaluation
// of the owning body, `dismantle` on removal. A `make` that throws shows an empty
// node and logs the error.
struct RepresentableSpec {
  std::function<std::shared_ptr<void>()> makeCoordinator;
  std::function<std::shared_ptr<HostedView>(const RepresentableContext&)> make;
  std::function<void(HostedView&, const RepresentableContext&)> update;
  std::function<void(HostedView&, const std::shared_ptr<void>& coordinator)> dismantle;
};

View Representable(RepresentableSpec spec);

}  // namespace Quellora::platform::ui
