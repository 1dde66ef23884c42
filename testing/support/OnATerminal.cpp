/*
 * Runs a function in a child on a pseudo-terminal and collects what it writes within a time limit,
 * and adds PEM encryption headers to text. The parent reads the terminal until the child's side
 * closes, kills a child that overruns, and reports the output and whether the child exited
 * cleanly.
 */
#include "testing/support/OnATerminal.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace Quellora::testing {

namespace {
// Reads the terminal's output until the child closes it or `deadline` passes; false then.
bool readUntilClosed(int terminal, std::chrono::steady_clock::time_point deadline, std::string& output) {
  for (;;) {
    // The remaining wait is recomputed on each pass, so many small reads still share one deadline.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd ready{terminal, POLLIN, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled == 0) return false;
    char chunk[256];
    const ssize_t got = ::read(terminal, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return true;  // EIO: the child closed its side
    for (ssize_t i = 0; i < got; ++i) {
      // Carriage returns are dropped, since the terminal turns each newline into CR LF.
      if (chunk[i] != '\r') output += chunk[i];
    }
  }
}
}  // namespace

SaidOnATerminal sayOnATerminal(const std::function<std::string()>& say, std::chrono::seconds limit) {
  int terminal = -1;
  const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child < 0) throw std::runtime_error("no pseudo-terminal for the child");
  if (child == 0) {
    ::alarm(static_cast<unsigned>(limit.count()) + 5);  // never outlives the test, whatever the parent does
    const std::string said = say();
    const bool sent = ::write(STDOUT_FILENO, said.data(), said.size()) == ssize_t(said.size());
    _exit(sent ? 0 : 1);
  }
  SaidOnATerminal result;
  const bool closed = readUntilClosed(terminal, std::chrono::steady_clock::now() + limit, result.output);
  ::close(terminal);
  int status = 0;
  // Only a child that overran is killed; either way waitpid reaps it.
  if (!closed) ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  result.ended = closed && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

std::string withEncryptionHeaders(std::string_view pem) {
  std::string out;
  size_t at = 0;
  while (at < pem.size()) {
    const size_t end = pem.find('\n', at);
    const std::string_view line = pem.substr(at, end == std::string_view::npos ? std::string_view::npos : end + 1 - at);
    out += line;
    // Each BEGIN line is followed by the two encryption headers and a blank line. Other lines,
    // including a last line without a newline, pass through unchanged.
    if (line.starts_with("-----BEGIN ")) {
      out += "Proc-Type: 4,ENCRYPTED\nDEK-Info: AES-128-CBC,00112233445566778899AABBCCDDEEFF\n\n";
    }
    at += line.size();
  }
  return out;
}

}  // namespace Quellora::testing
