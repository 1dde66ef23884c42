/*
 * Plays a muted video from a file path in a player layer and loops it. make builds the item and
 * player, then returns early if the item has failed. Otherwise it starts playback and subscribes
 * to end-of-play notices through a subscription held by the coordinator. Each matching notice
 * seeks back to zero on the main queue; observeValue logs failures and rewinds when the item is
 * ready.
 */
#include "components/VideoOverlay.h"

#include "platform/Services.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/HostedView.h"
#include "platform/ui/VideoPlayer.h"
#include "quellora/LogManager.h"

namespace Quellora {
using namespace platform::ui;

namespace {
constexpr const char* source = "VideoOverlay";
}  // namespace

std::shared_ptr<VideoOverlay::Coordinator> VideoOverlay::makeCoordinator() const {
  return std::make_shared<Coordinator>(*this);
}

void VideoOverlay::Coordinator::observeValue(PlayerItem* item) {
  if (!item) return;
  // A failed item is only logged at debug level, and a ready item is rewound to the start; other
  // statuses do nothing.
  if (item->status() == PlayerItem::Status::failed) {
    logDebug("Error: " + item->errorDescription().value_or("Unknown error"), source);
  } else if (item->status() == PlayerItem::Status::readyToPlay) {
    item->seek(0);
  }
}

View VideoOverlay::body(Ctx&) const {
  auto self = *this;
  return Representable({
      .makeCoordinator = [self] { return std::static_pointer_cast<void>(self.makeCoordinator()); },
      .make = [self](const RepresentableContext& context) -> std::shared_ptr<HostedView> {
        // The item is opened from the URL's path.
        auto item = std::make_shared<PlayerItem>(self.videoURL.path());
        auto player = Player::create(item);
        player->setMuted(true);
        auto view = std::make_shared<PlayerLayerView>(player, true);
        if (item->status() == PlayerItem::Status::failed) {
          // Nothing to play: an empty overlay, and no end notice that could loop.
          logError("Error: " + item->errorDescription().value_or("Unknown error"), source);
          return view;
        }
        player->play();
        player->seek(0);
        auto main = platform::Services::current().mainQueue();
        // Notices carry an item identifier as their object; this value picks out the notices for
        // this item.
        const uint64_t identifier = item->identifier();
        // Weak, so the observer does not keep the player alive; a notice after the player is gone
        // does nothing.
        std::weak_ptr<Player> weak = player;
        // The coordinator holds the subscription, which ties it to the coordinator's lifetime.
        auto coordinator = std::static_pointer_cast<Coordinator>(context.coordinator);
        // The notice comes from a worker: the seek is made on the main queue.
        coordinator->cancellable = platform::Services::current().notificationCenter()->addObserver(
            PlayerItem::didPlayToEndTimeNotification,
            [weak, main, identifier](const platform::Notification& notice) {
              // Notices whose object is not an unsigned number, or that carry another item's
              // identifier, are ignored.
              if (!notice.object.is_number_unsigned() || notice.object.get<uint64_t>() != identifier) return;
              main->async([weak] {
                if (auto p = weak.lock()) p->seek(0);
              });
            });
        return view;
      },
      .update = {},
      .dismantle = {},
  });
}

}  // namespace Quellora
