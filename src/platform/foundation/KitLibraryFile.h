#pragma once

#include <filesystem>
#include <optional>

namespace Quellora::platform {

// The file the kit's code was loaded from (canonical): libquellora.so, or the program
// a static kit is linked into (/proc/self/exe, never the name the program was started
// by). None when the loader gives the library by a relative path, which would resolve
// against the working folder, or when the file cannot be told. Resolved once.
std::optional<std::filesystem::path> kitLibraryFile();

}  // namespace Quellora::platform
