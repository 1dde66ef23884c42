/*
 * Chooses and creates the kit's private data folders, and writes files there so that a crash
 * leaves either the old or the new contents whole. fromEnvironment() picks a home from
 * QUELLORA_HOME, XDG_DATA_HOME or the user's home. makeHome() creates that home and pins it to its
 * real path. folder() makes each subfolder through createPrivateFolder(), which refuses symbolic
 * links. writeFileAtomically() writes a temporary file, syncs it, renames it over the target and
 * syncs the folder through syncFolderOf().
 */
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

#include "platform/foundation/FileDescriptor.h"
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
  // sysconf can give -1, hence the 4096-byte start. On ERANGE the buffer doubles (4096, 8192, and
  // so on), and retrying stops once the buffer reaches 1 << 20 bytes.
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
    // Unlike XDG_DATA_HOME, a relative QUELLORA_HOME is an error rather than being passed over.
    if (home[0] != '/') throw Error(std::string(kNoFolder) + "QUELLORA_HOME=" + home + " is not an absolute path");
    return FileLocations(home);
  }
  if (auto data = absolutePath("XDG_DATA_HOME")) return FileLocations(*data / "quellora");  // a relative one is passed over
  return FileLocations(userHome() / ".local" / "share" / "quellora");
}

void FileLocations::makeHome() {
  std::error_code error;
  fs::create_directories(home_, error);
  // A path that exists but is not a folder is reported as not_a_directory, so it fails with the
  // same message.
  if (!error && !fs::is_directory(home_, error)) error = std::make_error_code(std::errc::not_a_directory);
  fs::path real = error ? fs::path() : fs::canonical(home_, error);
  if (error) {
    throw Error(std::string(kNoFolder) + home_.string() + " cannot be made (" + error.message() +
                "; set QUELLORA_HOME to a folder it can make)");
  }
  // home_ changes only on success; from here on, every folder is made under the resolved path.
  home_ = std::move(real);
}

fs::path FileLocations::documents() const { return folder("Documents"); }
fs::path FileLocations::caches() const { return folder("Caches"); }

fs::path FileLocations::folder(std::string_view name) const {
  fs::path path = home_ / name;
  createPrivateFolder(path);
  return path;
}

namespace {
[[noreturn]] void fail(const char* what, const fs::path& path, int error) {
  throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}
}  // namespace

void syncFolderOf(const fs::path& file, SyncFunction sync) {
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  const FileDescriptor opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (opened.get() < 0) fail("cannot open the folder", file, errno);
  if (sync(opened.get()) != 0) fail("cannot sync the folder", file, errno);
}

void createPrivateFolder(const fs::path& folder) {
  if (folder.has_parent_path()) fs::create_directories(folder.parent_path());
  // An existing entry is accepted here and checked by the open below.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) fail("cannot make the folder", folder, errno);
  // O_NOFOLLOW makes the open fail on a link. The mode is then set through this descriptor, so it
  // applies to the folder that was opened rather than to whatever the path names later.
  const FileDescriptor opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (opened.get() < 0) {
    const int error = errno;
    struct stat link {};
    // The lstat only chooses the message: a link gets ELOOP and its own text, and any other
    // failure keeps the open's errno.
    if (::lstat(folder.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      fail("refusing a kit folder that is a symbolic link", folder, ELOOP);
    }
    fail("cannot open the folder", folder, error);
  }
  if (::fchmod(opened.get(), 0700) != 0) fail("cannot set the mode of the folder", folder, errno);
}

void writeFileAtomically(const fs::path& file, std::string_view contents, SyncFunction sync) {
  // A name no other writer has, made here and never through a link; one a crash left keeps its own.
  std::string temporary = file.string() + ".tmp.XXXXXX";
  // mkostemp replaces the X's in place and creates the file exclusively with mode 0600.
  // `temporary` then holds the real name that unlink and rename use.
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) fail("cannot create file", file, errno);
  const auto abandon = [&](const char* what, bool open) {
    // errno is saved first because close and unlink may change it.
    const int error = errno;
    if (open) ::close(fd);
    ::unlink(temporary.c_str());
    fail(what, file, error);
  };
  size_t written = 0;
  while (written < contents.size()) {
    const ssize_t n = ::write(fd, contents.data() + written, contents.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      abandon("cannot write file", true);
    }
    written += static_cast<size_t>(n);
  }
  if (sync(fd) != 0) abandon("cannot sync file", true);
  // After close has been called the descriptor is not closed again, hence false.
  if (::close(fd) != 0) abandon("cannot close file", false);
  if (::rename(temporary.c_str(), file.c_str()) != 0) abandon("cannot replace file", false);
  syncFolderOf(file, sync);
}

}  // namespace Quellora::platform
