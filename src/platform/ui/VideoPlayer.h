#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Clock.h"
#include "platform/imaging/Image.h"
#include "platform/ui/HostedView.h"

namespace Quellora::platform::video {
class VideoStream;
}

namespace Quellora::platform::ui {

class Player;

// A video file decoded by the kit's video module (OpenCV videoio). Opening it decides
// its status: ready with at least one decodable frame, otherwise failed with a reason
// (also when the video module is missing).
class PlayerItem {
 public:
  static constexpr const char* didPlayToEndTimeNotification = "AVPlayerItemDidPlayToEndTimeNotification";
  enum class Status { unknown, readyToPlay, failed };

  explicit PlayerItem(std::filesystem::path file);
  ~PlayerItem();
  PlayerItem(const PlayerItem&) = delete;
  PlayerItem& operator=(const PlayerItem&) = delete;

  Status status() const { return status_; }
  const std::optional<std::string>& errorDescription() const { return error_; }
  // Posted with the end notice, so observers can tell items apart.
  uint64_t identifier() const { return identifier_; }
  int frameCount() const { return frameCount_; }
  double framesPerSecond() const { return fps_; }
  double duration() const;
  // The picture shown at `seconds` (the last one from the end on); none when failed.
  std::optional<imaging::Image> frameAt(double seconds);
  // Moves the player that plays this item; finished is false when none does.
  void seek(double seconds, std::function<void(bool finished)> completion = {});

 private:
  friend class Player;
  void fail(std::string reason);

  std::filesystem::path file_;
  std::unique_ptr<video::VideoStream> stream_;
  Status status_ = Status::unknown;
  std::optional<std::string> error_;
  uint64_t identifier_;
  int frameCount_ = 0;
  double fps_ = 0;
  std::mutex mutex_;
  int cachedIndex_ = -1;
  int nextIndex_ = 0;  // where the stream reads next
  std::optional<imaging::Image> cached_;
  std::weak_ptr<Player> player_;
};

// Plays one item on the services' clock. When playback reaches the end it pauses
// on the last frame and posts the item's end notice from the global queue: a seek
// back to zero shows the first frame, paused, until the next play(). A failed or
// frameless item never ends (no notice).
class Player : public std::enable_shared_from_this<Player> {
 public:
  static std::shared_ptr<Player> create(std::shared_ptr<PlayerItem> item);

  const std::shared_ptr<PlayerItem>& currentItem() const { return item_; }
  bool isMuted() const;
  void setMuted(bool muted);
  void play();
  double rate() const;
  void seek(double seconds, std::function<void(bool finished)> completion = {});
  // Seconds into the item at clock time `at` (default now).
  double currentTime(std::optional<TimePoint> at = std::nullopt) const;
  // When the picture shown at `t` gives way to the next one; absent while paused
  // and on the last picture.
  std::optional<TimePoint> nextPictureTime(TimePoint t) const;
  int seekCount() const;

 private:
  explicit Player(std::shared_ptr<PlayerItem> item);
  void scheduleEnd(std::unique_lock<std::mutex>& lock);
  double timeAt(TimePoint at) const;

  std::shared_ptr<PlayerItem> item_;
  std::shared_ptr<Clock> clock_;
  mutable std::mutex mutex_;
  bool muted_ = false;
  double rate_ = 0;
  double base_ = 0;      // item seconds at `since`
  TimePoint since_{};
  uint64_t generation_ = 0;  // a seek makes the pending end notice stale
  int seeks_ = 0;
};

// The player's pictures in a layer: aspect fit, or aspect fill (cropped to the bounds).
class PlayerLayerView final : public HostedView {
 public:
  PlayerLayerView(std::shared_ptr<Player> player, bool aspectFill);
  void draw(cairo_t* cr, const Rect& rect, TimePoint t) const override;
  std::optional<TimePoint> nextChange(TimePoint t) const override { return player_->nextPictureTime(t); }
  const std::shared_ptr<Player>& player() const { return player_; }

 private:
  std::shared_ptr<Player> player_;
  std::shared_ptr<ImageLayer> image_;
};

}  // namespace Quellora::platform::ui
