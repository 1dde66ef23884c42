#pragma once

#include "platform/video/VideoModule.h"

namespace Quellora::platform::video {

// The video module, opened on first use and kept to the end of the process:
// $QUELLORA_VIDEO_MODULE when set (an absolute path; ignored in a setuid or setcap
// program), else libquellora-video.so beside the file that holds this code, else in
// the absolute folders of the dynamic loader's search path (the RUNPATH, LD_LIBRARY_PATH,
// the loader's built-in folders such as /lib and /usr/lib; not the folders known only
// from ld.so.cache, such as /usr/local/lib), else in the folder the kit installs its
// libraries to. Never a file named relative to the working folder. Throws VideoModuleError when none loads;
// a later call tries again.
VideoModule& loadedVideoModule();

}  // namespace Quellora::platform::video
