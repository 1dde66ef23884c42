#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

#include "testing/virtual_chip/VpcdLink.h"

namespace Quellora::testing {

inline const char* kPcscd = "/usr/sbin/pcscd";
inline const char* kVpcdDriver = "/usr/lib/pcsc/drivers/serial/libifdvpcd.so";

// With QUELLORA_REQUIRE_PCSC=1 (CI) a PC/SC test that cannot run fails instead of skipping.
inline bool pcscRequired() {
  const char* value = std::getenv("QUELLORA_REQUIRE_PCSC");
  return value != nullptr && std::string_view(value) == "1";
}

#define SKIP_WITHOUT_PCSC(reason)                                         \
  do {                                                                    \
    if (::Quellora::testing::pcscRequired()) FAIL() << (reason) << " (QUELLORA_REQUIRE_PCSC=1)"; \
    GTEST_SKIP() << (reason);                                             \
  } while (false)

// A pcscd started for this test only, stopped (by its own pid) when the test ends.
class OwnPcscd {
 public:
  ~OwnPcscd() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool start() {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlive the test
      int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, STDIN_FILENO);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
      ::execl(kPcscd, kPcscd, "--foreground", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    return pid_ > 0;
  }

 private:
  pid_t pid_ = -1;
};

// vpcd comes up with pcscd; connecting is retried for a bounded time.
inline bool connectWithin(VpcdLink& link, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!link.connect()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// Serves vpcd on a thread; stops and joins on every way out of the test.
class ServingThread {
 public:
  explicit ServingThread(VpcdLink& link) : link_(link), thread_([this] { link_.serve(); }) {}
  ~ServingThread() {
    link_.stop();
    thread_.join();
  }

 private:
  VpcdLink& link_;
  std::thread thread_;
};

// Only one test at a time may own pcscd and vpcd's port, across processes and
// builds: both are the machine's, so the lock is taken on vpcd's driver file,
// which every such test needs and which no test creates or leaves behind.
class PcscdLock {
 public:
  PcscdLock() : fd_(::open(kVpcdDriver, O_RDONLY | O_CLOEXEC)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~PcscdLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  PcscdLock(const PcscdLock&) = delete;
  PcscdLock& operator=(const PcscdLock&) = delete;

 private:
  int fd_;
};

inline const char* kPcscToolsMissing = "pcscd or vsmartcard-vpcd is not installed (scripts/setup-deps installs both)";

inline bool pcscToolsInstalled() {
  return ::access(kPcscd, X_OK) == 0 && ::access(kVpcdDriver, R_OK) == 0;
}

// The chip as a card in vpcd's reader of pcscd, for the life of the object: it
// holds the lock, uses a pcscd already serving vpcd or starts its own, and serves
// vpcd on a thread. `unavailable()` is empty when the card is in, else why not.
class VirtualCardOnPcscd {
 public:
  explicit VirtualCardOnPcscd(VirtualChip& chip) : link_(chip) {
    if (!link_.connect()) {
      if (!daemon_.start()) {
        unavailable_ = "pcscd could not be started";
        return;
      }
      if (!connectWithin(link_, std::chrono::seconds(10))) {
        unavailable_ = "pcscd started but vpcd did not listen";
        return;
      }
    }
    server_.emplace(link_);
  }

  const std::string& unavailable() const { return unavailable_; }
  const VpcdLink& link() const { return link_; }

 private:
  PcscdLock exclusive_;
  VpcdLink link_;
  OwnPcscd daemon_;
  std::optional<ServingThread> server_;
  std::string unavailable_;
};

}  // namespace Quellora::testing
