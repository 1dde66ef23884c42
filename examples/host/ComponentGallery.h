#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace QuelloraHost {

// Draws every shared screen component into OUT on a manual clock: one PNG per
// state (<component>-<state>.png), the capture success flash at each step of its
// timeline, the sample GIF at points of its cycle, and a label following the
// device orientation, set to `orientation` (default landscapeLeft) after it is
// shown; plus an index.html of them all. Returns 0, or 2 for an unknown orientation.
int writeComponentGallery(const std::filesystem::path& out, const std::optional<std::string>& orientation);

}  // namespace QuelloraHost
