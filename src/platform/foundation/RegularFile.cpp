/*
 * Reads a whole regular file under a byte cap. readRegularFile opens it without blocking, relative
 * to a folder descriptor. readOpen then checks its type and size with fstat and reads it in 64 KiB
 * chunks.
 */
#include "platform/foundation/RegularFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/foundation/FileDescriptor.h"

namespace Quellora::platform {

namespace {
std::variant<Bytes, FileReadError> readOpen(int fd, size_t maxBytes) {
  struct stat status {};
  // A FIFO, device or folder is refused here, before any read that could block or never end.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return FileReadError::notFound;
  if (static_cast<uint64_t>(status.st_size) > maxBytes) return FileReadError::tooLarge;
  Bytes bytes;
  uint8_t buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    // A read interrupted by a signal is simply retried.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return FileReadError::unreadable;
    if (got == 0) return bytes;
    if (bytes.size() + static_cast<size_t>(got) > maxBytes) return FileReadError::tooLarge;  // grew while read
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
}
}  // namespace

std::variant<Bytes, FileReadError> readRegularFile(const std::string& path, size_t maxBytes, int folder,
                                                   int extraFlags) {
  const FileDescriptor file(::openat(folder, path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | extraFlags));
  // Every open failure, including a link refused by O_NOFOLLOW, is reported as notFound.
  if (file.get() < 0) return FileReadError::notFound;
  return readOpen(file.get(), maxBytes);
}

}  // namespace Quellora::platform
