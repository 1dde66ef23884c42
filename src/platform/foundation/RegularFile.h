#pragma once

#include <fcntl.h>

#include <cstddef>
#include <string>
#include <variant>

#include "quellora/Bytes.h"

namespace Quellora::platform {

enum class FileReadError {
  notFound,    // missing, or no regular file: a FIFO, device or folder (a link, with O_NOFOLLOW)
  tooLarge,    // more than the cap
  unreadable,  // a read failed
};

// The bytes of the regular file at `path` (relative to the folder open at
// `folder` for openat), at most `maxBytes`. The file is opened without blocking
// and checked before anything is read; `extraFlags` are added to the open
// (O_NOFOLLOW). Nothing is read past the cap.
std::variant<Bytes, FileReadError> readRegularFile(const std::string& path, size_t maxBytes, int folder = AT_FDCWD,
                                                   int extraFlags = 0);

}  // namespace Quellora::platform
