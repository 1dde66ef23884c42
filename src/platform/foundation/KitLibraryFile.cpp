#include "platform/foundation/KitLibraryFile.h"

#include <dlfcn.h>

namespace Quellora::platform {

std::optional<std::filesystem::path> kitLibraryFile() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&kitLibraryFile), &info) == 0 || !info.dli_fname) return std::nullopt;
  std::error_code error;
  std::filesystem::path file = std::filesystem::canonical(info.dli_fname, error);
  if (error) return std::nullopt;
  return file;
}

}  // namespace Quellora::platform
