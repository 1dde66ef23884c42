#pragma once

#include <filesystem>
#include <optional>

namespace Quellora::platform {

// The program's file (canonical /proc/self/exe, never the name the program was started
// by); none when /proc cannot be read. Resolved once.
std::optional<std::filesystem::path> programFile();

// Whether the kit's code lies in the program itself (a static kit linked in), not in
// a shared library. Told once.
bool kitIsProgram();

// The file the kit's code was loaded from (canonical): libquellora.so, or the program
// a static kit is linked into (programFile()). None when the loader gives the library by
// a relative path, which would resolve against the working folder, or when the file
// cannot be told. Resolved once.
std::optional<std::filesystem::path> kitLibraryFile();

}  // namespace Quellora::platform
