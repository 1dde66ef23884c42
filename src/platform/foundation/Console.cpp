/*
 * Writes console lines one at a time under a process-wide mutex, to the installed sink when there
 * is one and otherwise to stdout. System-log lines go through a single OSLog that is built on
 * first use. The same mutex guards the sink and the test hook, so swapping either one waits for
 * any line in progress.
 */
#include "platform/foundation/Console.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

#include "platform/log/OSLog.h"

namespace Quellora::platform {

namespace {
std::mutex consoleMutex;
ConsoleSink consoleSink;
std::function<void()> midLineHook;
}  // namespace

void print(std::string_view line) {
  std::lock_guard lock(consoleMutex);
  // A sink receives the whole line with no break appended, and the mid-line hook runs only on the
  // stdout path.
  if (consoleSink) {
    consoleSink(line);
    return;
  }
  // One hold of stdout for the line and its break: the host prints there too.
  flockfile(stdout);
  fwrite_unlocked(line.data(), 1, line.size(), stdout);
  if (midLineHook) midLineHook();
  putc_unlocked('\n', stdout);
  fflush_unlocked(stdout);
  funlockfile(stdout);
}

void systemLog(std::string_view line) {
  static const OSLog log{std::string(systemLogSubsystem), std::string(systemLogCategory)};
  log.log(OSLogType::defaultType, line);
}

ConsoleSink setConsoleSink(ConsoleSink sink) {
  std::lock_guard lock(consoleMutex);
  std::swap(consoleSink, sink);
  return sink;
}

void setConsoleMidLineHook(std::function<void()> hook) {
  std::lock_guard lock(consoleMutex);
  midLineHook = std::move(hook);
}

}  // namespace Quellora::platform
