#pragma once

#include "platform/video/VideoModule.h"

namespace Quellora::platform::video {

// The video module, opened on first use and kept to the end of the process:
// $QUELLORA_VIDEO_MODULE when set, else libquellora-video.so beside the library that
// holds this code, else where the dynamic loader looks for it (the program's
// RUNPATH, LD_LIBRARY_PATH, the system's folders), else in the folder the kit
// installs its libraries to. Throws VideoModuleError when none loads; a later call
// tries again.
VideoModule& loadedVideoModule();

}  // namespace Quellora::platform::video
