/*
 * PlayerItem opens a video file through the loaded video module and decodes frames on demand,
 * using a one-frame cache and a forward read cursor. Player tracks playback as a base item time
 * plus the clock time it was set, advancing at rate 0 or 1. While playing it schedules an end task
 * on the global queue that pauses on the last frame and posts the end notice. A generation counter
 * makes end tasks stale after any later play or seek. Player::create stores a weak back pointer in
 * the item so PlayerItem::seek reaches the player. PlayerLayerView draws the item's frame for the
 * player's time at each draw.
 */
#include "platform/ui/VideoPlayer.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>

#include "platform/Services.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/imaging/PixelStore.h"
#include "platform/ui/Steps.h"
#include "platform/video/LoadedVideoModule.h"
#include "platform/video/VideoModuleError.h"
#include "platform/video/VideoPicturePixels.h"

namespace Quellora::platform::ui {

namespace {
// Atomic and starting at 1, so items made on different threads get distinct identifiers.
std::atomic<uint64_t> nextItem{1};
// Used when the stream reports no positive rate, so the frame step 1 / fps_ stays finite.
constexpr double fallbackFps = 30;
}  // namespace

PlayerItem::PlayerItem(std::filesystem::path file) : file_(std::move(file)), identifier_(nextItem++) {
  std::error_code code;
  // The error_code overload makes a missing or unreadable path fail the item instead of throwing.
  if (!std::filesystem::is_regular_file(file_, code)) {
    fail("The file \"" + file_.filename().string() + "\" couldn't be opened because there is no such file.");
    return;
  }
  try {
    stream_ = video::loadedVideoModule().openFile(file_.c_str());
  } catch (const video::VideoModuleError& error) {
    fail("Cannot Open: the media \"" + file_.filename().string() + "\" cannot be played. " + error.what());
    return;
  }
  if (!stream_) {
    fail("Cannot Open: the media \"" + file_.filename().string() + "\" is not supported.");
    return;
  }
  fps_ = stream_->framesPerSecond();
  if (fps_ <= 0) fps_ = fallbackFps;
  // Frame counts beyond int range are clamped to the int maximum.
  frameCount_ = static_cast<int>(std::min<int64_t>(stream_->frameCount(), std::numeric_limits<int>::max()));
  // Decoding frame 0 proves at least one frame decodes; it also caches frame 0 and leaves the read
  // cursor at 1.
  if (frameCount_ == 0 || !frameAt(0)) {
    fail("Cannot Decode: the media \"" + file_.filename().string() + "\" has no playable frames.");
    return;
  }
  status_ = Status::readyToPlay;
}

PlayerItem::~PlayerItem() = default;

// Zeroing frameCount_ and dropping the stream makes every later frameAt return none.
void PlayerItem::fail(std::string reason) {
  status_ = Status::failed;
  error_ = std::move(reason);
  frameCount_ = 0;
  stream_.reset();
}

double PlayerItem::duration() const { return frameCount_ / fps_; }

std::optional<imaging::Image> PlayerItem::frameAt(double seconds) {
  std::lock_guard lock(mutex_);
  if (!stream_ || frameCount_ == 0) return std::nullopt;
  // A non-finite time maps to frame 0. The index is clamped to the last frame, so times past the
  // end show the final picture.
  const double wanted = std::isfinite(seconds) ? stepAt(seconds, 1 / fps_) : 0;
  const int index = static_cast<int>(std::clamp(wanted, 0.0, static_cast<double>(frameCount_ - 1)));
  // A repeated request for the same frame returns the cached picture without decoding.
  if (index == cachedIndex_) return cached_;
  // Seeks only when going backward or jumping more than half the frames ahead; otherwise it skips
  // forward from the cursor. Example: with 300 frames and the cursor at 10, frame 100 (90 ahead,
  // at most 150) is skipped to, while frame 200 (190 ahead) seeks.
  if (index < nextIndex_ || index - nextIndex_ > frameCount_ / 2) {
    stream_->seek(index);
    nextIndex_ = index;
  }
  while (nextIndex_ < index && stream_->skip()) ++nextIndex_;
  video::VideoPicture picture;
  // A failed skip leaves the cursor short of the index, so this returns none.
  if (nextIndex_ != index || !stream_->read(picture)) return std::nullopt;
  // Reading consumed frame `index`, so the cursor now points at the next frame.
  ++nextIndex_;
  cachedIndex_ = index;
  cached_ = imaging::Image(imaging::makeBitmap(video::borrowedMat(picture)));
  return cached_;
}

void PlayerItem::seek(double seconds, std::function<void(bool)> completion) {
  std::shared_ptr<Player> player;
  {
    std::lock_guard lock(mutex_);
    // The player is read under the item's lock, but its seek runs after that lock is released, so
    // the two locks are never held together here.
    player = player_.lock();
  }
  if (player) {
    player->seek(seconds, std::move(completion));
  } else if (completion) {
    // With no player, the completion runs at once with false.
    completion(false);
  }
}

std::shared_ptr<Player> Player::create(std::shared_ptr<PlayerItem> item) {
  // Built with new because the constructor is private; the item's back pointer is set once the
  // shared pointer exists.
  auto player = std::shared_ptr<Player>(new Player(item));
  std::lock_guard lock(item->mutex_);
  item->player_ = player;
  return player;
}

Player::Player(std::shared_ptr<PlayerItem> item) : item_(std::move(item)), clock_(Services::current().clock()) {
  // A new player starts paused (rate 0) at item time 0.
  since_ = clock_->now();
}

bool Player::isMuted() const {
  std::lock_guard lock(mutex_);
  return muted_;
}

void Player::setMuted(bool muted) {
  std::lock_guard lock(mutex_);
  muted_ = muted;
}

void Player::play() {
  std::unique_lock lock(mutex_);
  // Already playing: nothing changes and the pending end task is kept.
  if (rate_ == 1) return;
  // The time elapsed so far is folded into base_ before the rate changes, so the position does not
  // jump.
  base_ = timeAt(clock_->now());
  since_ = clock_->now();
  rate_ = 1;
  scheduleEnd(lock);
}

double Player::rate() const {
  std::lock_guard lock(mutex_);
  return rate_;
}

void Player::seek(double seconds, std::function<void(bool)> completion) {
  {
    std::unique_lock lock(mutex_);
    // The target is clamped to the item's length, and non-finite targets become 0. The rate is
    // kept, so a playing player goes on from the new time. scheduleEnd makes the earlier end task
    // stale.
    base_ = std::isfinite(seconds) ? std::clamp(seconds, 0.0, item_->duration()) : 0;
    since_ = clock_->now();
    ++seeks_;
    scheduleEnd(lock);
  }
  // Runs outside the lock and always reports true.
  if (completion) completion(true);
}

int Player::seekCount() const {
  std::lock_guard lock(mutex_);
  return seeks_;
}

double Player::currentTime(std::optional<TimePoint> at) const {
  std::lock_guard lock(mutex_);
  return timeAt(at.value_or(clock_->now()));
}

std::optional<TimePoint> Player::nextPictureTime(TimePoint t) const {
  std::lock_guard lock(mutex_);
  const double fps = item_->framesPerSecond();
  // None while paused, with no valid rate, or on the last frame. Example: at 30 fps with 90
  // frames, item second 2.99 is step 89, and 89 + 1 >= 90.
  if (rate_ == 0 || !(fps > 0) || stepAt(timeAt(t), 1 / fps) + 1 >= item_->frameCount()) return std::nullopt;
  // Playing (at rate 1), item second s shows at since_ + (s - base_).
  const TimePoint itemStart = since_ - std::chrono::duration_cast<Duration>(std::chrono::duration<double>(base_));
  return nextStep(itemStart, 1 / fps, t);
}

double Player::timeAt(TimePoint at) const {
  const double elapsed = std::chrono::duration<double>(at - since_).count();
  // A clock time before since_ counts as no elapsed time; at rate 0 the result stays at base_; it
  // never passes the duration.
  return std::clamp(base_ + std::max(0.0, elapsed) * rate_, 0.0, item_->duration());
}

// The lock parameter only shows that the caller holds mutex_.
void Player::scheduleEnd(std::unique_lock<std::mutex>&) {
  // The generation is bumped on every call, even when no end is scheduled, so any earlier end task
  // returns without acting.
  const uint64_t generation = ++generation_;
  const double left = item_->duration() - base_;
  // Nothing to play (or paused): no end, so no notice and no loop.
  if (rate_ == 0 || item_->duration() <= 0 || left <= 0) return;
  std::weak_ptr<Player> weak = weak_from_this();
  // The delay is the remaining item time taken at rate 1, the only non-zero rate play() sets.
  Services::current().globalQueue()->asyncAfter(
      std::chrono::duration_cast<Duration>(std::chrono::duration<double>(left)), [weak, generation] {
        auto self = weak.lock();
        if (!self) return;
        uint64_t item;
        {
          std::lock_guard lock(self->mutex_);
          // Any play or seek since scheduling has changed the generation, so this task is stale.
          if (generation != self->generation_) return;
          // The end pauses on the last frame.
          self->base_ = self->item_->duration();
          self->since_ = self->clock_->now();
          self->rate_ = 0;
          item = self->item_->identifier();
        }
        // Posted after the lock is released, with the item's identifier as the object.
        Services::current().notificationCenter()->post(PlayerItem::didPlayToEndTimeNotification, item);
      });
}

PlayerLayerView::PlayerLayerView(std::shared_ptr<Player> player, bool aspectFill)
    : player_(std::move(player)), image_(std::make_shared<ImageLayer>()) {
  image_->fills = aspectFill;
  // Masking to the bounds crops the picture when the image layer fills.
  layer->masksToBounds = true;
  layer->addSublayer(image_);
}

void PlayerLayerView::draw(cairo_t* cr, const Rect& rect, TimePoint t) const {
  image_->setFrame({{0, 0}, rect.size});
  // Uses the frame for draw time t rather than now, so the picture matches the time being drawn;
  // an item with no frame gives an empty image.
  image_->contents = player_->currentItem()->frameAt(player_->currentTime(t)).value_or(imaging::Image());
  HostedView::draw(cr, rect, t);
}

}  // namespace Quellora::platform::ui
