/*
 * Finds which loaded object holds the kit's code. dladdr1 on the address of kitLibraryFile yields
 * that object's file name and link map. Comparing the map with the main program's map tells a
 * statically linked kit apart from a shared library. Each answer is computed once in a
 * function-local static and made canonical, and any failure gives no path.
 */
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
  // The map belongs to the main program, which stays loaded, so it remains usable after the handle
  // is closed.
  if (!program || dlinfo(program, RTLD_DI_LINKMAP, &map) != 0) map = nullptr;
  if (program) dlclose(program);
  return map;
}

// Where the kit's code lies.
struct KitObject {
  bool isProgram = false;
  std::optional<fs::path> file;
};

KitObject locate() {
  Dl_info info{};
  link_map* map = nullptr;
  if (dladdr1(reinterpret_cast<const void*>(&kitLibraryFile), &info, reinterpret_cast<void**>(&map),
              RTLD_DL_LINKMAP) == 0) {
    return {};
  }
  // For the program the loader gives argv[0] as it was typed.
  if (map && map == programMap()) return {true, programFile()};
  if (!info.dli_fname || !fs::path(info.dli_fname).is_absolute()) return {};
  return {false, canonicalFile(info.dli_fname)};
}

const KitObject& kitObject() {
  static const KitObject object = locate();
  return object;
}
}  // namespace

std::optional<fs::path> programFile() {
  static const std::optional<fs::path> file = canonicalFile("/proc/self/exe");
  return file;
}

bool kitIsProgram() { return kitObject().isProgram; }

std::optional<fs::path> kitLibraryFile() { return kitObject().file; }

}  // namespace Quellora::platform
