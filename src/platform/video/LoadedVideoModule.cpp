#include "platform/video/LoadedVideoModule.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/KitLibraryFile.h"
#include "platform/video/VideoModuleError.h"

namespace Quellora::platform::video {

namespace fs = std::filesystem;

namespace {
std::vector<std::string> candidates() {
  if (const char* named = std::getenv("QUELLORA_VIDEO_MODULE"); named && *named) return {named};
  std::vector<std::string> files;
  if (auto library = kitLibraryFile()) files.push_back((library->parent_path() / videoModuleFileName).string());
  files.push_back(videoModuleFileName);
  files.push_back((fs::path(QUELLORA_INSTALL_FULL_LIBDIR) / videoModuleFileName).string());
  return files;
}

// The module in `file`, or null with the reason in `why`. A loaded module stays loaded.
VideoModule* open(const std::string& file, std::string& why) {
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    why = dlerror();
    return nullptr;
  }
  auto entry = reinterpret_cast<VideoModuleEntry>(dlsym(handle, videoModuleEntryName));
  VideoModule* module = entry ? entry(QUELLORA_VIDEO_MODULE_VERSION) : nullptr;
  if (!module) {
    why = file + " is not the video module of this kit (" QUELLORA_VIDEO_MODULE_VERSION ")";
    dlclose(handle);
  }
  return module;
}
}  // namespace

VideoModule& loadedVideoModule() {
  static std::mutex mutex;
  static VideoModule* loaded = nullptr;
  std::lock_guard lock(mutex);
  if (loaded) return *loaded;
  std::string reasons;
  for (const std::string& file : candidates()) {
    std::string why;
    if ((loaded = open(file, why))) return *loaded;
    reasons += (reasons.empty() ? "" : "; ") + why;
  }
  throw VideoModuleError("Video decoding is unavailable: the kit's video module " + std::string(videoModuleFileName) +
                         " cannot be loaded (" + reasons + ")");
}

}  // namespace Quellora::platform::video
