#pragma once

#include <filesystem>
#include <memory>

namespace Quellora::platform {
class Clock;
class RunLoopQueue;
}  // namespace Quellora::platform

namespace QuelloraHost {

// Makes the services' face tracking a session that plays the pose script
// `script` over a drawn face, on `clock`, delivering on `main`.
void installFacePoseScript(const std::filesystem::path& script, std::shared_ptr<Quellora::platform::Clock> clock,
                           std::shared_ptr<Quellora::platform::RunLoopQueue> main);

// Runs the face screens headlessly on a manual clock: the intro, its "Next",
// then the scan over the face-tracking pose script `script` (played over a drawn
// face) until it completes or its retry screen shows. Writes a PNG at each
// screen change and every 0.5 s of the scan into `out`, with index.html.
// Returns 0 when the run ended on the completion or the retry screen.
int runFaceScreensDemo(const std::filesystem::path& script, const std::filesystem::path& out);

}  // namespace QuelloraHost
