/*
 * Creates and reads the files a keychain keeps on disk, with owner-only permissions: the database
 * with its journal companions, and the 32-byte device key. loadOrCreateDeviceKey reads the key
 * file and, when there is none, writes a random key to a temporary file that is hard-linked into
 * place, then reads the file again. Two openers racing to create the key therefore both end with
 * whichever key was linked first. Failed system calls become filesystem_error carrying errno.
 */
#include "platform/keychain/KeychainFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <system_error>

#include "platform/foundation/FileLocations.h"
#include "platform/keychain/KeychainSealer.h"
#include "quellora/Error.h"

namespace Quellora::platform {

namespace fs = std::filesystem;

namespace {
constexpr mode_t privateMode = 0600;

[[noreturn]] void fail(const char* what, const fs::path& file) {
  // errno is read here, so a caller that runs anything between the failing call and fail must
  // restore errno first.
  throw fs::filesystem_error(what, file, std::error_code(errno, std::generic_category()));
}

// Opens `file` (never through a symbolic link) and sets its mode to 0600.
int openPrivate(const fs::path& file, int flags) {
  const int fd = ::open(file.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, privateMode);
  if (fd < 0) return fd;
  // The mode given to open applies only to a newly created file and is reduced by the umask;
  // fchmod also resets an existing file.
  if (::fchmod(fd, privateMode) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    fail("cannot set the mode of", file);
  }
  return fd;
}

std::optional<Bytes> readKeyFile(const fs::path& file) {
  const int fd = openPrivate(file, O_RDONLY);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    fail("cannot open the device key", file);
  }
  // One byte more than a key, so a file longer than keySize reads keySize + 1 bytes and is refused
  // rather than cut short.
  Bytes key(KeychainSealer::keySize + 1);
  size_t got = 0;
  while (got < key.size()) {
    const ssize_t n = ::read(fd, key.data() + got, key.size() - got);
    if (n < 0 && errno == EINTR) continue;
    // End of file or any other error stops the loop; the size check below decides.
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  if (got != KeychainSealer::keySize) throw Error("keychain: the device key file is damaged");
  key.resize(got);
  return key;
}

// Writes a new key to a temporary file and links it into place, so a key made
// at the same time by another opener is kept rather than overwritten.
void writeNewKeyFile(const fs::path& file, SyncFunction sync) {
  std::string pattern = file.string() + ".XXXXXX";
  // mkstemp replaces the six X characters with a unique name and creates that file.
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) fail("cannot create the device key", file);
  const Bytes key = KeychainSealer::randomKey();
  const bool written = ::fchmod(fd, privateMode) == 0 &&
                       ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && sync(fd) == 0;
  const int error = errno;
  ::close(fd);
  // EEXIST means another opener linked its key first; that key stays and is what the caller reads
  // back.
  const bool linked = written && (::link(pattern.c_str(), file.c_str()) == 0 || errno == EEXIST);
  const int linkError = errno;
  ::unlink(pattern.c_str());
  if (!linked) {
    errno = written ? linkError : error;
    fail("cannot write the device key", file);
  }
  syncFolderOf(file, sync);  // else a power cut can lose the key, and every item sealed under it
}
}  // namespace

void preparePrivateDatabaseFile(const fs::path& file) {
  const int fd = openPrivate(file, O_RDWR | O_CREAT);
  if (fd < 0) fail("cannot create the keychain database", file);
  ::close(fd);
  // Companions that already exist are set to 0600; missing ones are not created, since no O_CREAT
  // is passed, and a failed open is ignored.
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    const fs::path companion = file.string() + suffix;
    const int companionFd = openPrivate(companion, O_RDONLY);
    if (companionFd >= 0) ::close(companionFd);
  }
}

Bytes loadOrCreateDeviceKey(const fs::path& file, SyncFunction sync) {
  if (auto key = readKeyFile(file)) return *key;
  writeNewKeyFile(file, sync);
  // The reread returns whichever key ended up linked, which may be another opener's.
  if (auto key = readKeyFile(file)) return *key;
  throw Error("keychain: the device key file vanished");
}

}  // namespace Quellora::platform
