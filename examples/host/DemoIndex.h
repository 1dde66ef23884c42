#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace QuelloraHost {

// A button's area on a frame as drawn (its label with the box around it), in
// points; `link` is the frame a scripted tap on it produced.
struct FrameArea {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::string label;
  std::optional<size_t> link;
};

struct DemoFrame {
  std::string file;  // the PNG beside index.html
  double seconds = 0;
  std::string event;  // what led to the frame
  std::vector<FrameArea> areas;
  std::string texts;  // the texts on screen, the picture's alt text
};

// Writes index.html: one frame at a time, fitting the window's height (at most its
// point size), with its time and event, stepped by buttons or the arrow keys that
// stay on screen; the buttons' areas form an image map scaled with the frame, the
// tapped ones' links first. No outside scripts, styles or fonts.
void writeDemoIndex(const std::filesystem::path& folder, const std::vector<DemoFrame>& frames,
                    const std::optional<std::string>& error);

}  // namespace QuelloraHost
