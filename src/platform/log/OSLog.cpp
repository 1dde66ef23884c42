/*
 * Delivers log records through one process-wide sink, guarded by a mutex, and falls back to a line
 * on standard error. Debug output is gated per category by atomic flags held in a registry that is
 * never deleted. Each logger takes its category's flag at construction. The category list comes
 * from QUELLORA_LOG_DEBUG on first use. setDebugCategories reparses the list and rewrites every
 * existing flag in place, so live loggers see the change without locking.
 */
#include "platform/log/OSLog.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

namespace Quellora::platform {

namespace {
std::mutex sinkMutex;
OSLog::Sink currentSink;

void writeToStandardError(const OSLogRecord& record) {
  std::string line = record.subsystem + " [" + record.category + "] " + std::string(OSLog::typeName(record.type)) +
                     ": " + record.message + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// One debug switch per category, shared by every logger of that category and
// never freed, so loggers read it without a lock.
class DebugSwitches {
 public:
  static DebugSwitches& shared() {
    // The environment is read once, on the first logger construction or setDebugCategories call.
    static auto* switches = new DebugSwitches(environmentList());
    return *switches;
  }

  const std::atomic<bool>* switchFor(const std::string& category) {
    std::lock_guard lock(mutex_);
    auto& flag = flags_[category];
    // A category seen for the first time gets a flag set from the current list. Its address stays
    // fixed because map nodes do not move and the flag is heap-owned.
    if (!flag) flag = std::make_unique<std::atomic<bool>>(enables(category));
    return flag.get();
  }

  std::string replace(std::string list) {
    std::lock_guard lock(mutex_);
    std::string previous = std::exchange(list_, std::move(list));
    parse();
    // Relaxed stores suffice because each flag is a lone on/off value that no other data depends
    // on.
    for (auto& [category, flag] : flags_) flag->store(enables(category), std::memory_order_relaxed);
    return previous;
  }

 private:
  explicit DebugSwitches(std::string list) : list_(std::move(list)) { parse(); }

  static std::string environmentList() {
    const char* value = std::getenv("QUELLORA_LOG_DEBUG");
    return value ? value : "";
  }

  void parse() {
    names_.clear();
    size_t start = 0;
    // The <= lets the piece after the last comma be parsed too. For "a, b," the loop takes "a",
    // then " b" trimmed to "b", then an empty tail that is skipped.
    while (start <= list_.size()) {
      size_t end = list_.find(',', start);
      if (end == std::string::npos) end = list_.size();
      std::string name = trimmed(std::string_view(list_).substr(start, end - start));
      if (!name.empty()) names_.insert(std::move(name));
      start = end + 1;
    }
  }

  static std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
  }

  // "all" also enables categories first seen later.
  bool enables(const std::string& category) const { return names_.count("all") || names_.count(category); }

  std::mutex mutex_;
  std::string list_;
  std::set<std::string, std::less<>> names_;
  std::map<std::string, std::unique_ptr<std::atomic<bool>>> flags_;
};
}  // namespace

OSLog::OSLog(std::string subsystem, std::string category)
    : subsystem_(std::move(subsystem)),
      category_(std::move(category)),
      debugEnabled_(DebugSwitches::shared().switchFor(category_)) {}

void OSLog::log(OSLogType type, std::string_view message) const {
  if (!isEnabled(type)) return;
  OSLogRecord record{subsystem_, category_, type, std::string(message)};
  // The sink runs under this lock, so records are delivered one at a time, and a sink that calls
  // log or setSink would relock the same non-recursive mutex.
  std::lock_guard lock(sinkMutex);
  if (currentSink) {
    currentSink(record);
  } else {
    writeToStandardError(record);
  }
}

OSLog::Sink OSLog::setSink(Sink sink) {
  std::lock_guard lock(sinkMutex);
  auto previous = std::move(currentSink);
  currentSink = std::move(sink);
  return previous;
}

std::string OSLog::setDebugCategories(std::string categories) {
  return DebugSwitches::shared().replace(std::move(categories));
}

std::string_view OSLog::typeName(OSLogType type) {
  switch (type) {
    case OSLogType::debug: return "debug";
    case OSLogType::info: return "info";
    case OSLogType::defaultType: return "default";
    case OSLogType::error: return "error";
    case OSLogType::fault: return "fault";
  }
  // Reached only for a value outside the enumerators, such as one cast from an integer.
  return "default";
}

}  // namespace Quellora::platform
