#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "quellora/Export.h"
#include "quellora/QuelloraAuthenticationView.h"
#include "quellora/QuelloraVerificationView.h"

namespace Quellora {

// Shows one of the kit's screens in a Linux host: the host's window loop calls
// runDue(), blits frame() when changed() and forwards pointer presses to tap(),
// then sleeps until nextDue() or until the wake-up it set is called. The screen
// runs on the kit's clock and main queue; use it from one thread, the one that
// made it and runs the main queue: the host's main thread (MainQueue.h). The kit's
// callbacks (the views' completion and cancel) run on the thread that calls
// runDue() (or tap()), inside that call.
class QUELLORA_API QuelloraScreen {
 public:
  // A size in points. The screens are laid out as on a phone of that size: the
  // device's safe-area insets (status bar, home indicator) stay clear.
  struct Size {
    double width = 393;
    double height = 852;
  };

  // A drawn frame: straight-alpha RGBA bytes, row after row, `stride` bytes a row.
  struct Frame {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<uint8_t> pixels;
  };

  // Shows `view` on a screen of `size` (default: Size{}); a size that is not
  // positive and finite throws std::invalid_argument, missing kit resources
  // (their folder is not there) throw Quellora::Error.
  explicit QuelloraScreen(QuelloraVerificationView view);
  QuelloraScreen(QuelloraVerificationView view, Size size);
  explicit QuelloraScreen(QuelloraAuthenticationView view);
  QuelloraScreen(QuelloraAuthenticationView view, Size size);
  ~QuelloraScreen();
  // A moved-from screen may only be destroyed or assigned to.
  QuelloraScreen(QuelloraScreen&&) noexcept;
  QuelloraScreen& operator=(QuelloraScreen&&) noexcept;
  QuelloraScreen(const QuelloraScreen&) = delete;
  QuelloraScreen& operator=(const QuelloraScreen&) = delete;

  // Runs what is due now (the kit's main queue, as MainQueue::runDue() does, screen
  // updates, animation ends) without waiting for the kit's background work; call it
  // every turn of the loop.
  void runDue();
  // When runDue() next has work: now while work waits (and before the first frame),
  // else the picture's next change (an animated image's next frame, a spinner's
  // next step, an animation's next 60th of a second), never sooner than 1/60 s
  // after the last frame; time_point::max() when nothing is due. What the kit's
  // timers and background work hand over later comes with the wake-up.
  std::chrono::system_clock::time_point nextDue() const;
  // `wake` is called (on the kit's threads, or in a call of this screen) whenever
  // work for runDue() is queued, such as a reply or a camera picture the kit's
  // background work hands over: a host sleeping until nextDue() wakes its loop
  // there (it posts itself an event; it must not call the screen from there).
  // Several of the kit's threads may call it at the same moment. It is the main
  // queue's wake-up (MainQueue::setWakeUp), one for the process: the last one set is
  // called. An empty function withdraws this screen's, and a dropped screen's goes
  // quiet: the wake-up it replaced (the host's own, or another screen's still shown)
  // is in force again. A call under way may still run once after it is replaced or
  // its screen dropped: what it uses must outlive that (hold it by shared_ptr).
  void setWakeUp(std::function<void()> wake);

  // Taps at (x, y) points from the top left; false when no enabled control took it.
  bool tap(double x, double y);
  // Taps where a control showing `text` is drawn (what lies on top there takes the
  // tap, as under a finger); false when no control on screen shows it.
  bool tap(const std::string& text);

  // The texts drawn now, in drawing order.
  std::vector<std::string> texts() const;
  Size size() const;

  // Whether the picture differs from the one frame() gave last (true before the
  // first frame): an idle screen stays unchanged and needs no drawing, and a moving
  // one changes when what moves shows something else (a frame, a step).
  bool changed() const;
  // The screen as drawn now, `scale` pixels a point (more than 0, at most 8, else
  // std::invalid_argument). Unless changed(), the last frame of that scale again,
  // without drawing.
  Frame frame(double scale = 2);
  // Writes frame(scale) as PNG; throws Quellora::Error when the file cannot be written.
  void writePNG(const std::filesystem::path& path, double scale = 2);

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace Quellora
