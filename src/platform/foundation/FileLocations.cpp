#include "platform/foundation/FileLocations.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "quellora/Error.h"

namespace Quellora::platform {

namespace fs = std::filesystem;

FileLocations::FileLocations(fs::path home) : home_(std::move(home)) {}

namespace {
constexpr const char* kNoFolder = "the kit has no folder for its data: ";

// An environment variable's value when it is an absolute path; setuid and setcap programs read none.
std::optional<fs::path> absolutePath(const char* name) {
  const char* value = ::secure_getenv(name);
  if (!value || !*value || value[0] != '/') return std::nullopt;
  return fs::path(value);
}

// The user's home: $HOME when it is an absolute path, else the account's home in the password database.
fs::path userHome() {
  if (auto home = absolutePath("HOME")) return *home;
  const uid_t user = ::getuid();
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 4096);
  passwd entry{};
  passwd* found = nullptr;
  while (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  if (found && found->pw_dir && found->pw_dir[0] == '/') return found->pw_dir;
  const char* home = ::secure_getenv("HOME");
  throw Error(std::string(kNoFolder) + (home && *home ? "HOME is not an absolute path" : "HOME is not set") +
              " and the password database has no home for user " + std::to_string(user) +
              " (set HOME or QUELLORA_HOME)");
}
}  // namespace

FileLocations FileLocations::fromEnvironment() {
  if (const char* home = ::secure_getenv("QUELLORA_HOME"); home && *home) {
    if (home[0] != '/') throw Error(std::string(kNoFolder) + "QUELLORA_HOME=" + home + " is not an absolute path");
    return FileLocations(home);
  }
  if (auto data = absolutePath("XDG_DATA_HOME")) return FileLocations(*data / "quellora");  // a relative one is passed over
  return FileLocations(userHome() / ".local" / "share" / "quellora");
}

void FileLocations::makeHome() const {
  std::error_code error;
  fs::create_directories(home_, error);
  if (!error && !fs::is_directory(home_, error)) error = std::make_error_code(std::errc::not_a_directory);
  if (error) {
    throw Error(std::string(kNoFolder) + home_.string() + " cannot be made (" + error.message() +
                "; set QUELLORA_HOME to a folder it can make)");
  }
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
