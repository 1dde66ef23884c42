#pragma once

#include <filesystem>

#include "ScreenDemo.h"

namespace QuelloraHost {

// Installs the image-override record of `file` (SDKImageOverrides JSON) and adds
// two slots served over HTTPS by an in-process reference service: one image and
// one that answers 404. Loads every slot once and prints its outcome, then hosts
// a gallery of SDKAsyncImageViews, one per slot, as the screen demo does.
// Returns 0, 1 when the record does not decode or the screen run fails.
int runImageOverrideGallery(const std::filesystem::path& file, ScreenDemoOptions options);

}  // namespace QuelloraHost
