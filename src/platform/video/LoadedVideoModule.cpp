#include "platform/video/LoadedVideoModule.h"

#include <dlfcn.h>

#include <algorithm>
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
// A handle on the object that holds the kit's code (the program or libquellora.so); null when unknown.
void* openKitObject() {
  if (kitIsProgram()) return dlopen(nullptr, RTLD_LAZY);
  const auto kit = kitLibraryFile();
  return kit ? dlopen(kit->c_str(), RTLD_LAZY | RTLD_NOLOAD) : nullptr;
}

// The folders of the dynamic loader's search path for what the kit opens (its RUNPATH,
// LD_LIBRARY_PATH, the loader's built-in folders), the absolute ones only, since a
// relative one names a folder under the working folder. The loader's list leaves out
// the folders it knows only from ld.so.cache (/etc/ld.so.conf.d, say /usr/local/lib).
std::vector<fs::path> loaderFolders() {
  void* kit = openKitObject();
  if (!kit) return {};
  std::vector<fs::path> folders;
  Dl_serinfo size{};
  if (dlinfo(kit, RTLD_DI_SERINFOSIZE, &size) == 0) {
    std::vector<std::max_align_t> storage(size.dls_size / sizeof(std::max_align_t) + 1);
    auto* info = reinterpret_cast<Dl_serinfo*>(storage.data());
    info->dls_size = size.dls_size;
    info->dls_cnt = size.dls_cnt;
    if (dlinfo(kit, RTLD_DI_SERINFO, info) == 0) {
      for (unsigned i = 0; i < info->dls_cnt; ++i) {
        const fs::path folder = info->dls_serpath[i].dls_name;
        if (folder.is_absolute()) folders.push_back(folder);
      }
    }
  }
  dlclose(kit);
  return folders;
}

// Where the module may lie, by absolute paths only: beside the kit, in the loader's
// folders, in the folder the kit installs its libraries to.
std::vector<fs::path> moduleFolders() {
  std::vector<fs::path> folders;
  if (const auto kit = kitLibraryFile()) folders.push_back(kit->parent_path());
  for (fs::path& folder : loaderFolders()) folders.push_back(std::move(folder));
  folders.push_back(QUELLORA_INSTALL_FULL_LIBDIR);
  return folders;
}

// The files to try, in order; none, with the reason in `why`, when there are none.
std::vector<fs::path> candidates(std::string& why) {
  if (const char* named = secure_getenv("QUELLORA_VIDEO_MODULE"); named && *named) {
    if (fs::path(named).is_absolute()) return {named};
    why = std::string("QUELLORA_VIDEO_MODULE is not an absolute path: ") + named;
    return {};
  }
  std::vector<fs::path> files;
  for (const fs::path& folder : moduleFolders()) {
    const fs::path file = (folder / videoModuleFileName).lexically_normal();
    std::error_code error;
    if (fs::exists(file, error) && std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
  }
  if (files.empty()) {
    why = "it is neither beside the kit, nor in the loader's library folders, nor in " QUELLORA_INSTALL_FULL_LIBDIR;
  }
  return files;
}

// The module in `file`, or null with the reason in `why`. A loaded module stays loaded.
VideoModule* open(const fs::path& file, std::string& why) {
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    why = dlerror();
    return nullptr;
  }
  auto entry = reinterpret_cast<VideoModuleEntry>(dlsym(handle, videoModuleEntryName));
  VideoModule* module = entry ? entry(QUELLORA_VIDEO_MODULE_VERSION) : nullptr;
  if (!module) {
    why = file.string() + " is not the video module of this kit (" QUELLORA_VIDEO_MODULE_VERSION ")";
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
  for (const fs::path& file : candidates(reasons)) {
    std::string why;
    if ((loaded = open(file, why))) return *loaded;
    reasons += (reasons.empty() ? "" : "; ") + why;
  }
  throw VideoModuleError("Video decoding is unavailable: the kit's video module " + std::string(videoModuleFileName) +
                         " cannot be loaded (" + reasons + ")");
}

}  // namespace Quellora::platform::video
