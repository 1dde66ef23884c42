#pragma once

#include <filesystem>

namespace QuelloraHost {

// Runs the face screens headlessly on a manual clock: the intro, its "Next",
// then the scan over the face-tracking pose script `script` (played over a drawn
// face) until it completes or its retry screen shows. Writes a PNG at each
// screen change and every 0.5 s of the scan into `out`, with index.html.
// Returns 0 when the run ended on the completion or the retry screen.
int runFaceScreensDemo(const std::filesystem::path& script, const std::filesystem::path& out);

}  // namespace QuelloraHost
