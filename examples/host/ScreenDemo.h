#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "DemoIndex.h"
#include "platform/ui/View.h"

namespace Quellora::platform::ui {
class ScreenHost;
}  // namespace Quellora::platform::ui

namespace QuelloraHost {

struct ScreenDemoOptions {
  std::filesystem::path out;
  std::optional<std::filesystem::path> taps;
  double seconds = 60;  // the longest run
  double minimumSeconds = 0;  // the run does not end by itself earlier
  double targetWait = 0;  // a tap whose target is not on screen yet is tried again for this long
  std::function<bool()> finished;  // when set, the run does not end by itself before this says so
  std::function<bool()> tapReady;  // when set, a due tap also waits until this says so
};

// Prints one line of what the host was told by a screen ("  host received: ...").
void reportToHost(const std::string& line);

// The frame `file` of what `host` shows now: its buttons' areas (in points) and its texts.
DemoFrame describeFrame(const Quellora::platform::ui::ScreenHost& host, std::string file, double seconds, std::string event);

// Hosts `root` on the real clock and writes a PNG whenever what is drawn changes
// (looked at after each update and every 100 ms) into the out folder, plus index.html. Runs the tap script;
// when it is done and only repeating tracks remain, writes one more frame and
// stops. Returns 0, or 1 after a bad script line (reported with the visible targets).
int runScreenDemo(const Quellora::platform::ui::View& root, const ScreenDemoOptions& options);

}  // namespace QuelloraHost
