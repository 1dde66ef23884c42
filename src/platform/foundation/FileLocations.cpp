#include "platform/foundation/FileLocations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace Quellora::platform {

namespace fs = std::filesystem;

FileLocations::FileLocations(fs::path home) : home_(std::move(home)) {}

FileLocations FileLocations::fromEnvironment() {
  if (const char* home = std::getenv("QUELLORA_HOME"); home && *home) return FileLocations(home);
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return FileLocations(fs::path(xdg) / "quellora");
  const char* user = std::getenv("HOME");
  return FileLocations(fs::path(user && *user ? user : "/tmp") / ".local" / "share" / "quellora");
}

fs::path FileLocations::documents() const { return folder("Documents"); }
fs::path FileLocations::caches() const { return folder("Caches"); }

fs::path FileLocations::folder(std::string_view name) const {
  fs::path path = home_ / name;
  createPrivateFolder(path);
  return path;
}

void createPrivateFolder(const fs::path& folder) {
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
}

void writeFileAtomically(const fs::path& file, std::string_view contents) {
  createPrivateFolder(file.parent_path().empty() ? fs::path(".") : file.parent_path());
  const fs::path temporary = file.string() + ".tmp." + std::to_string(::getpid());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  auto fail = [&](const char* what) {
    const std::error_code error(errno, std::generic_category());
    if (fd >= 0) ::close(fd);
    fs::remove(temporary);
    throw fs::filesystem_error(what, file, error);
  };
  if (fd < 0) fail("cannot create file");
  size_t written = 0;
  while (written < contents.size()) {
    const ssize_t n = ::write(fd, contents.data() + written, contents.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("cannot write file");
    }
    written += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) fail("cannot sync file");
  if (::close(fd) != 0) {
    const std::error_code error(errno, std::generic_category());
    fs::remove(temporary);
    throw fs::filesystem_error("cannot close file", file, error);
  }
  fs::rename(temporary, file);
}

}  // namespace Quellora::platform
