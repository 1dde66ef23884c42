#pragma once

#include <memory>

#include "quellora/platform/foundation/ObservableObject.h"
#include "platform/foundation/URL.h"
#include "platform/ui/View.h"
#include "quellora/Subscription.h"

namespace Quellora {

namespace platform::ui {
class PlayerItem;
}

// A muted video filling its frame (aspect fill), played once: at its end it goes
// back to the start and stays there, paused.
// A video that cannot be played shows nothing and logs why.
struct VideoOverlay {
  platform::URL videoURL;

  class Coordinator;
  std::shared_ptr<Coordinator> makeCoordinator() const;
  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

// Owns the end-of-playback subscription.
class VideoOverlay::Coordinator : public platform::ObservableObject {
 public:
  explicit Coordinator(VideoOverlay overlay) : parent(std::move(overlay)) {}
  // A failed item logs "Error: " and its reason (or "Unknown error"); a ready one
  // goes back to its start.
  void observeValue(platform::ui::PlayerItem* item);

  const VideoOverlay parent;
  Subscription cancellable;
};

}  // namespace Quellora
