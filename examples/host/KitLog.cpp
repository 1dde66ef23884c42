/*
 * Routes the kit's console lines and system log records into one shared state, which appends each
 * to a file, counts lines and warnings, and echoes errors to standard error. The constructor that
 * takes a path opens the file and installs both sinks, each holding a copy of the raw state
 * pointer. `write` sends the host's own text down the same path. `finish` reads the counts under
 * the same mutex to build the closing summary. With no file, `write` prints to standard output and
 * `finish` returns an empty string.
 */
#include "KitLog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

#include "platform/foundation/Console.h"
#include "platform/log/OSLog.h"
#include "quellora/LogType.h"

namespace QuelloraHost {

namespace fs = std::filesystem;
using Quellora::platform::OSLog;
using Quellora::platform::OSLogRecord;
using Quellora::platform::OSLogType;

namespace {
// The start of the console line the kit prints for an error nothing caught, before it aborts.
constexpr std::string_view kCrash = "\u274C [ExceptionHandler] CRASH: ";
// A warning every run with an empty keychain logs before configure enrols a certificate.
constexpr std::string_view kNoCertificateYet = "mTLS will NOT work - no certificate available!";

enum class Severity { plain, warning, error };

// Only the start of the line is checked, so a tag later in the line leaves it plain; an error tag
// or the crash prefix counts as an error.
Severity severityOf(std::string_view consoleLine) {
  if (consoleLine.starts_with(Quellora::consoleTag(Quellora::LogType::error)) || consoleLine.starts_with(kCrash)) {
    return Severity::error;
  }
  if (consoleLine.starts_with(Quellora::consoleTag(Quellora::LogType::warning))) return Severity::warning;
  return Severity::plain;
}

// Error and fault records count as errors; every other record type counts as plain, so system log
// records never add a warning.
Severity severityOf(OSLogType type) {
  return type == OSLogType::error || type == OSLogType::fault ? Severity::error : Severity::plain;
}

// Compares whole path components after making both paths absolute and resolving what exists, so
// `/src/out` lies inside `/src` but `/src2` does not; the folder itself also counts as inside.
bool inside(const fs::path& path, const fs::path& folder) {
  std::error_code ignored;
  const auto whole = fs::weakly_canonical(fs::absolute(path), ignored);
  const auto root = fs::weakly_canonical(fs::absolute(folder), ignored);
  return std::mismatch(root.begin(), root.end(), whole.begin(), whole.end()).first == root.end();
}

fs::path newTemporaryFile() {
  std::string pattern = (fs::temp_directory_path() / "quellora-host-XXXXXX.log").string();
  // The suffix length 4 keeps ".log" and replaces only the six X characters; the descriptor is
  // closed at once because the file is reopened by name with "w".
  const int descriptor = ::mkstemps(pattern.data(), 4);
  if (descriptor < 0) throw std::runtime_error("cannot make a temporary file in " + fs::temp_directory_path().string());
  ::close(descriptor);
  return pattern;
}
}  // namespace

// Shared by both sinks and by `write`, which may run on the kit's workers and the host's thread at
// once; `mutex` guards every field.
struct KitLog::State {
  std::mutex mutex;
  fs::path path;
  FILE* file = nullptr;
  size_t lines = 0;
  size_t warnings = 0;
  bool noCertificateYet = false;
  bool madeHere = false;  // not a file named to be appended to

  void append(std::string_view text, Severity severity) {
    std::lock_guard lock(mutex);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fputc('\n', file);
    std::fflush(file);
    // Counts embedded newlines plus the one written after the text, so a record "a\nb" adds 2
    // lines.
    lines += 1 + static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    if (severity != Severity::plain) ++warnings;
    if (text.find(kNoCertificateYet) != std::string_view::npos) noCertificateYet = true;
    if (severity == Severity::error) {
      // Standard output is flushed first so the error appears after the host lines already printed
      // on a shared terminal.
      std::fflush(stdout);
      std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    }
  }
};

KitLog::KitLog() = default;

// The state is never freed: the kit's workers may still log while the process ends,
// after the console's own statics are gone.
KitLog::KitLog(fs::path path, bool append) {
  if (path.has_parent_path()) {
    std::error_code ignored;
    // Directory errors are ignored here; if the folder is still missing, `fopen` fails and the
    // throw below reports it.
    fs::create_directories(path.parent_path(), ignored);
  }
  FILE* file = std::fopen(path.c_str(), append ? "a" : "w");
  if (!file) throw std::runtime_error("cannot write the kit's log to " + path.string());
  state_ = new State;
  state_->file = file;
  state_->path = std::move(path);
  // Only a file truncated here may be removed by `finish`; an appended file keeps whatever it held
  // before.
  state_->madeHere = !append;
  Quellora::platform::setConsoleSink([state = state_](std::string_view line) { state->append(line, severityOf(line)); });
  OSLog::setSink([state = state_](const OSLogRecord& record) {
    // Each record becomes one line of the form "subsystem [category] type: message".
    state->append(record.subsystem + " [" + record.category + "] " + std::string(OSLog::typeName(record.type)) + ": " +
                      record.message,
                  severityOf(record.type));
  });
}

void KitLog::write(std::string_view text) {
  if (state_) {
    state_->append(text, Severity::plain);
    return;
  }
  std::printf("%.*s\n", static_cast<int>(text.size()), text.data());
}

std::string KitLog::finish() {
  if (!state_) return "";
  std::lock_guard lock(state_->mutex);
  if (state_->lines == 0) {
    std::error_code ignored;
    // The lock is still held, so no sink can write to the file while it is removed.
    if (state_->madeHere) fs::remove(state_->path, ignored);
    return "\nThe kit logged nothing.\n";
  }
  std::string text = "\nThe kit's log: " + std::to_string(state_->lines) + " lines";
  if (state_->warnings > 0) text += " (" + std::to_string(state_->warnings) + " warnings or errors)";
  text += " written to " + state_->path.string() + "\n";
  if (state_->noCertificateYet) {
    text += "  its \"" + std::string(kNoCertificateYet) +
            "\" is expected with an empty keychain: configure enrols the client certificate after that first look.\n";
  }
  return text;
}

fs::path defaultKitLogPath(const std::optional<fs::path>& outputFolder, const fs::path& sourceTree) {
  // An absent or empty folder, or one inside the source tree, falls through to a new temporary
  // file.
  if (outputFolder && !outputFolder->empty() && !inside(*outputFolder, sourceTree)) return *outputFolder / "demo.log";
  return newTemporaryFile();
}

}  // namespace QuelloraHost
