#include "platform/foundation/KitLibraryFile.h"

#include <dlfcn.h>
#include <link.h>

namespace Quellora::platform {

namespace fs = std::filesystem;

namespace {
std::optional<fs::path> canonicalFile(const fs::path& file) {
  std::error_code error;
  fs::path found = fs::canonical(file, error);
  if (error) return std::nullopt;
  return found;
}

// The loader's record of the program itself.
const link_map* programMap() {
  void* program = dlopen(nullptr, RTLD_LAZY);
  link_map* map = nullptr;
  if (!program || dlinfo(program, RTLD_DI_LINKMAP, &map) != 0) map = nullptr;
  if (program) dlclose(program);
  return map;
}

std::optional<fs::path> locate() {
  Dl_info info{};
  link_map* map = nullptr;
  if (dladdr1(reinterpret_cast<const void*>(&kitLibraryFile), &info, reinterpret_cast<void**>(&map),
              RTLD_DL_LINKMAP) == 0) {
    return std::nullopt;
  }
  // For the program the loader gives argv[0] as it was typed.
  if (map && map == programMap()) return canonicalFile("/proc/self/exe");
  if (!info.dli_fname || !fs::path(info.dli_fname).is_absolute()) return std::nullopt;
  return canonicalFile(info.dli_fname);
}
}  // namespace

std::optional<fs::path> kitLibraryFile() {
  static const std::optional<fs::path> file = locate();
  return file;
}

}  // namespace Quellora::platform
