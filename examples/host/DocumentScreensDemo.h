#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace QuelloraHost {

// Films `pictures` on every simulated camera of the services, each for about a
// second, round and round.
void filmPictures(std::vector<cv::Mat> pictures);

// Runs the document screens headlessly on the real clock with the pictures of
// `frames` fed to the simulated camera: the choice, then the ID intro, front,
// back intro and back ("id"), or the passport intro and page scan ("passport").
// Each capture step films the folder's pictures whose names hold "front", "back"
// or "passport", smallest first, about a second each, over and over. Each screen
// shows two seconds before its button is tapped. Writes a PNG per visible change
// and index.html into `out` (as runScreenDemo does). Returns 0, or 1 with a message on stderr.
int runDocumentScreensDemo(const std::filesystem::path& frames, const std::string& document, const std::filesystem::path& out);

}  // namespace QuelloraHost
