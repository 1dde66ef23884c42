#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "quellora/Export.h"
#include "quellora/QuelloraAuthenticationView.h"
#include "quellora/QuelloraVerificationView.h"

namespace Quellora {

// Shows one of the kit's screens in a Linux host: the host's window loop calls
// runDue(), blits frame() and forwards pointer presses to tap(). The screen runs
// on the kit's clock and main queue; use it from one thread, the one that made it.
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

  // Runs what is due now (main-queue work, timers, screen updates, animation ends)
  // without waiting for the kit's background work; call it every turn of the loop.
  void runDue();

  // Taps at (x, y) points from the top left; false when no enabled control took it.
  bool tap(double x, double y);
  // Taps where a control showing `text` is drawn (what lies on top there takes the
  // tap, as under a finger); false when no control on screen shows it.
  bool tap(const std::string& text);

  // The texts drawn now, in drawing order.
  std::vector<std::string> texts() const;
  Size size() const;

  // The screen as drawn now, `scale` pixels a point (more than 0, at most 8, else
  // std::invalid_argument).
  Frame frame(double scale = 2);
  // Writes frame(scale) as PNG; throws Quellora::Error when the file cannot be written.
  void writePNG(const std::filesystem::path& path, double scale = 2);

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace Quellora
