#pragma once

#include <filesystem>
#include <optional>

namespace Quellora::platform {

// The file the kit's code was loaded from (canonical): libquellora.so, or the program
// a static kit is linked into. None when the loader does not say.
std::optional<std::filesystem::path> kitLibraryFile();

}  // namespace Quellora::platform
