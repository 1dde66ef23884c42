/*
 * Keeps, per key, a target and an optional running track. setTarget starts or replaces tracks and
 * makes each hold its completion groups; stop releases them and queues completions that become due
 * in due_, which finish hands back together with those of tracks ending by then. beginUpdate,
 * touch or setTarget, then forgetUnseen drop keys no longer used.
 */
#include "platform/ui/AnimationTracks.h"

#include <utility>

namespace Quellora::platform::ui {

void AnimationTracks::setTarget(const std::string& key, const Value& target, const std::optional<Animation>& animation,
                                double now, const Groups& groups, const std::optional<Value>& inserted) {
  auto [it, added] = entries_.try_emplace(key);
  Entry& entry = it->second;
  entry.seen = true;
  if (!added && entry.target == target) return;
  // A new key animates only from an `inserted` value that differs from the target; a changed
  // existing key always starts from what is shown now, even mid-track.
  const bool startsElsewhere = added ? inserted.has_value() && *inserted != target : true;
  const Value from = added ? inserted.value_or(target) : sample(key, now, target);
  // Stopping the old track releases its groups, so a superseded track's completion may come due
  // here.
  stop(entry);
  entry.target = target;
  if (!animation || !startsElsewhere) return;
  const std::optional<double> length = animation->length();
  if (length && *length <= 0) return;  // a zero or negative duration jumps to the end
  Track track{from, now, *animation, length ? std::optional<double>(now + *length) : std::nullopt, groups};
  for (auto& group : track.groups) group->hold();
  entry.track = std::move(track);
}

AnimationTracks::Value AnimationTracks::mix(const Value& from, const Value& to, double progress) {
  // Differently sized values cannot be mixed and jump to the target.
  if (from.size() != to.size()) return to;
  Value out(to.size());
  // Linear per component: from {0} to {10} at progress 0.25 gives {2.5}; a spring's progress above
  // 1 overshoots.
  for (size_t i = 0; i < to.size(); ++i) out[i] = from[i] + (to[i] - from[i]) * progress;
  return out;
}

AnimationTracks::Value AnimationTracks::sample(const std::string& key, double t, const Value& fallback) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return fallback;
  const Entry& entry = it->second;
  if (!entry.track) return entry.target;
  const Track& track = *entry.track;
  // Tracks without an end (repeating forever) are sampled indefinitely.
  if (track.end && t >= *track.end) return entry.target;
  return mix(track.from, entry.target, track.animation.progress(t - track.start));
}

bool AnimationTracks::isRunning(const std::string& key) const {
  auto it = entries_.find(key);
  return it != entries_.end() && it->second.track.has_value();
}

void AnimationTracks::beginUpdate() {
  for (auto& [key, entry] : entries_) entry.seen = false;
}

void AnimationTracks::touch(const std::string& key) {
  if (auto it = entries_.find(key); it != entries_.end()) it->second.seen = true;
}

void AnimationTracks::forgetUnseen() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.seen) {
      ++it;
      continue;
    }
    stop(it->second);
    it = entries_.erase(it);
  }
}

void AnimationTracks::stop(Entry& entry) {
  if (!entry.track) return;
  for (auto& group : entry.track->groups) {
    if (auto done = group->release()) due_.push_back(std::move(done));
  }
  entry.track.reset();
}

std::vector<AnimationCompletion> AnimationTracks::finish(double t) {
  for (auto& [key, entry] : entries_) {
    // Completions are gathered in key order, after any queued earlier by setTarget or
    // forgetUnseen.
    if (entry.track && entry.track->end && t >= *entry.track->end) stop(entry);
  }
  return std::exchange(due_, {});
}

std::optional<double> AnimationTracks::nextEnd() const {
  std::optional<double> next;
  for (const auto& [key, entry] : entries_) {
    if (entry.track && entry.track->end && (!next || *entry.track->end < *next)) next = entry.track->end;
  }
  return next;
}

bool AnimationTracks::anyRunning() const {
  for (const auto& [key, entry] : entries_) {
    if (entry.track) return true;
  }
  return false;
}

bool AnimationTracks::anyEnding() const { return nextEnd().has_value(); }

}  // namespace Quellora::platform::ui
