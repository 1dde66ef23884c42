/*
 * Forks a child that clears its data-folder variables, enters a new user namespace, runs say and
 * writes the text to a pipe. The parent reads until the pipe closes, waits for the child, and
 * reads its exit code. Code 77 means no namespace could be had, 0 means success, and anything else
 * throws with what was said.
 */
#include "testing/support/WithoutADataFolder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace Quellora::testing {

namespace {
// Exit code the child uses only when it could not enter or map a user namespace.
constexpr int noUserNamespace = 77;

// In the child: its environment and user id without a data folder; false when it cannot be so.
bool leaveTheDataFolder(uid_t user, uid_t outside) {
  for (const char* name : {"HOME", "QUELLORA_HOME", "XDG_DATA_HOME"}) ::unsetenv(name);
  if (::unshare(CLONE_NEWUSER) != 0) return false;
  // One uid_map line of "inside outside count": with outside id 1000, "4243 1000 1" shows the
  // caller as 4243 inside the namespace, one id wide.
  const std::string map = std::to_string(user) + " " + std::to_string(outside) + " 1\n";
  const int mapFile = ::open("/proc/self/uid_map", O_WRONLY);
  const bool mapped = mapFile >= 0 && ::write(mapFile, map.data(), map.size()) == ssize_t(map.size());
  if (mapFile >= 0) ::close(mapFile);
  return mapped;
}
}  // namespace

std::optional<SaidWithoutADataFolder> sayWithoutADataFolder(const std::function<std::string()>& say) {
  SaidWithoutADataFolder result;
  result.user = 4242;
  while (::getpwuid(result.user)) ++result.user;
  const uid_t outside = ::getuid();
  int channel[2];
  if (::pipe(channel) != 0) throw std::runtime_error("no pipe for the child without a data folder");
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    // _exit keeps the forked copy from running the parent's exit handlers and flushing its stdio
    // buffers.
    if (!leaveTheDataFolder(result.user, outside)) _exit(noUserNamespace);
    const std::string said = say();
    const bool sent = ::write(channel[1], said.data(), said.size()) == ssize_t(said.size());
    _exit(sent ? 0 : 1);
  }
  ::close(channel[1]);
  char chunk[256];
  for (ssize_t n; (n = ::read(channel[0], chunk, sizeof chunk)) > 0;) result.said.append(chunk, size_t(n));
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Checked before the general failure, so a missing namespace gives none instead of an exception.
  if (WIFEXITED(status) && WEXITSTATUS(status) == noUserNamespace) return std::nullopt;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("the child without a data folder ended with status " + std::to_string(status) +
                             " after saying: " + result.said);
  }
  return result;
}

}  // namespace Quellora::testing
