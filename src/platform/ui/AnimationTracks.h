#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Animation.h"

namespace Quellora::platform::ui {

// The animated values of a host, by key: each shows its target, or a track
// {from = value shown when it started, to, start, animation} sampled at clock times.
class AnimationTracks {
 public:
  using Value = std::vector<double>;
  using Groups = std::vector<std::shared_ptr<CompletionGroup>>;

  // Records the target of `key` at `now`. A changed target under `animation`
  // starts a track from the value shown now (holding `groups` until it ends); an
  // untagged change jumps. A key seen first starts at `inserted` when animated.
  void setTarget(const std::string& key, const Value& target, const std::optional<Animation>& animation, double now,
                 const Groups& groups, const std::optional<Value>& inserted = std::nullopt);
  // The value shown at `t` (`fallback` for a key never set).
  Value sample(const std::string& key, double t, const Value& fallback) const;
  bool isRunning(const std::string& key) const;

  // Keys not set (or touched) between beginUpdate and forgetUnseen are dropped.
  void beginUpdate();
  void touch(const std::string& key);
  void forgetUnseen();

  // Ends the tracks done by `t`; returns the completions now due, in order.
  std::vector<AnimationCompletion> finish(double t);
  // When the next finite track ends.
  std::optional<double> nextEnd() const;
  // Whether a track runs: any, or one that ends.
  bool anyRunning() const;
  bool anyEnding() const;

 private:
  struct Track {
    Value from;
    double start = 0;
    Animation animation;
    std::optional<double> end;
    Groups groups;
  };
  struct Entry {
    Value target;
    std::optional<Track> track;
    bool seen = true;
  };
  void stop(Entry& entry);
  static Value mix(const Value& from, const Value& to, double progress);

  std::map<std::string, Entry> entries_;
  std::vector<AnimationCompletion> due_;
};

}  // namespace Quellora::platform::ui
