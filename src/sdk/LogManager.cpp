/*
 * Keeps a capped in-memory log and mirrors each accepted message to the console. A message is
 * checked against the process-wide level, printed at once, then appended on the main queue, where
 * observers hear before the list changes. The entries and observers live in a shared State so that
 * queued blocks and subscriptions can outlive the call that made them. Constructing the manager
 * also installs a terminate handler that records uncaught exceptions as crash entries.
 */
#include "quellora/LogManager.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <map>
#include <mutex>
#include <typeinfo>

#include "platform/Services.h"
#include "platform/device/DeviceInfo.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "quellora/AppConstants.h"
#include "sdk/DateFormat.h"
#include "sdk/DeviceModel.h"

namespace Quellora {

// The mutex guards logs, observers and nextObserver; queued blocks hold a shared_ptr to State and
// subscriptions hold a weak_ptr.
struct LogManager::State {
  mutable std::mutex mutex;
  std::vector<LogEntry> logs;
  std::map<uint64_t, std::function<void()>> observers;
  // Observer ids start at 1 and only grow, so an id removed by a subscription is never handed out
  // again.
  uint64_t nextObserver = 1;

  // Observers are copied under the lock and called outside it, so a callback can subscribe,
  // unsubscribe or read logs without deadlocking on the same mutex.
  void notifyWillChange() {
    std::vector<std::function<void()>> callbacks;
    {
      std::lock_guard lock(mutex);
      for (const auto& [id, observer] : observers) callbacks.push_back(observer);
    }
    for (const auto& callback : callbacks) callback();
  }
};

namespace {
// The level is process-wide, separate from State, and stays unset until it is first read.
std::mutex levelMutex;
std::optional<LogLevel> currentLevel;

// Falls back to the mangled name when demangling fails; the unique_ptr frees the buffer the ABI
// call allocates.
std::string demangle(const char* name) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
  return status == 0 && readable ? readable.get() : name;
}

// A live exception gives its demangled type name and what() text, a non-standard one gives
// "unknown exception", and no exception keeps "std::terminate"; the crash is reported and then the
// process aborts.
[[noreturn]] void onTerminate() {
  std::string name = "std::terminate";
  std::optional<std::string> reason;
  if (auto error = std::current_exception()) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      name = demangle(typeid(e).name());
      reason = e.what();
    } catch (...) {
      name = "unknown exception";
    }
  }
  handleUncaughtException(name, reason);
  std::abort();
}
}  // namespace

LogManager::LogEntry::LogEntry(std::chrono::system_clock::time_point time, std::string text, LogType kind,
                               std::string from)
    : id(platform::makeUUIDString()), timestamp(time), message(std::move(text)), type(kind), source(std::move(from)) {}

std::string LogManager::LogEntry::formattedTimestamp() const {
  static const DateFormat format = *DateFormat::make("yyyy-MM-dd HH:mm:ss.SSS");
  return format.format(timestamp);
}

LogManager::LogManager() : state_(std::make_shared<State>()) { std::set_terminate(onTerminate); }

LogManager& LogManager::shared() {
  static LogManager* manager = new LogManager();  // lives to the end of the process
  return *manager;
}

LogLevel LogManager::logLevel() {
  std::lock_guard lock(levelMutex);
  // The first read takes the level from AppConstants; later reads keep that value until
  // setLogLevel or resetForTesting.
  if (!currentLevel) currentLevel = AppConstants::logLevel();
  return *currentLevel;
}

void LogManager::setLogLevel(LogLevel level) {
  std::lock_guard lock(levelMutex);
  currentLevel = level;
}

void LogManager::debug(std::string_view message, std::string_view source) { log(LogType::debug, message, source); }
void LogManager::info(std::string_view message, std::string_view source) { log(LogType::info, message, source); }
void LogManager::warning(std::string_view message, std::string_view source) { log(LogType::warning, message, source); }
void LogManager::error(std::string_view message, std::string_view source) { log(LogType::error, message, source); }

void LogManager::log(LogType type, std::string_view message, std::string_view source) {
  if (!shouldShow(logLevel(), type)) return;
  // The console line goes first so that it always precedes its entry.
  std::string line(consoleTag(type));
  // For an info message from "Auth" the line starts "ℹ️ INFO, [Auth] " and ends with the message.
  line.append(source).append("] ").append(message);
  platform::print(line);
  addLog(std::string(message), type, std::string(source));
}

void LogManager::addLog(std::string message, LogType type, std::string source) {
  auto& services = platform::Services::current();
  // The clock is captured now but read inside the block, so an entry's timestamp is when the main
  // queue runs it, not when log was called.
  auto clock = services.clock();
  services.mainQueue()->async(
      [state = state_, clock, message = std::move(message), type, source = std::move(source)]() mutable {
        LogEntry entry(clock->now(), std::move(message), type, std::move(source));
        // Observers are told before the lock is taken and the entry appended, matching a
        // will-change signal.
        state->notifyWillChange();
        std::lock_guard lock(state->mutex);
        state->logs.push_back(std::move(entry));
        // Trimming drops the oldest entries: with a cap of N and N+1 entries, only the first is
        // erased.
        if (state->logs.size() > maxLogEntries) {
          state->logs.erase(state->logs.begin(),
                            state->logs.begin() + static_cast<std::ptrdiff_t>(state->logs.size() - maxLogEntries));
        }
      });
}

std::vector<LogManager::LogEntry> LogManager::logs() const {
  std::lock_guard lock(state_->mutex);
  return state_->logs;
}

Subscription LogManager::observeChanges(std::function<void()> willChange) {
  std::lock_guard lock(state_->mutex);
  const uint64_t id = state_->nextObserver++;
  state_->observers.emplace(id, std::move(willChange));
  std::weak_ptr<State> weak = state_;
  // The unsubscribe closure holds only a weak reference, so it does nothing once State is gone and
  // never keeps it alive.
  return Subscription([weak, id] {
    if (auto state = weak.lock()) {
      std::lock_guard inner(state->mutex);
      state->observers.erase(id);
    }
  });
}

// Entries are joined by newlines as "[timestamp] [source] prefix message", then a device and app
// version block follows; a missing bundle string reads "Unknown".
std::string LogManager::exportLogs() const {
  std::string text;
  for (const auto& entry : logs()) {
    if (!text.empty()) text += "\n";
    text += "[" + entry.formattedTimestamp() + "] [" + entry.source + "] ";
    text.append(typePrefix(entry.type)).append(entry.message);
  }
  auto& services = platform::Services::current();
  const auto device = services.device();
  const auto bundle = services.mainBundle();
  text += "\n--- DEVICE INFO ---\nDevice: " + DeviceModel::modelName();
  text += "\nSystem: " + device->systemName + " " + device->systemVersion;
  text += "\nApp Version: " + bundle->infoString("CFBundleShortVersionString").value_or("Unknown");
  text += "\nBuild: " + bundle->infoString("CFBundleVersion").value_or("Unknown");
  return text;
}

void LogManager::clearLogs() {
  platform::Services::current().mainQueue()->async([state = state_] {
    state->notifyWillChange();
    std::lock_guard lock(state->mutex);
    // Swapping with an empty vector releases the storage as well as the entries.
    std::vector<LogEntry>().swap(state->logs);
  });
}

// Clears synchronously without notifying observers, and unsets the level so the next read goes
// back to AppConstants.
void LogManager::resetForTesting() {
  auto& manager = shared();
  {
    std::lock_guard lock(manager.state_->mutex);
    manager.state_->logs.clear();
  }
  std::lock_guard lock(levelMutex);
  currentLevel.reset();
}

void logDebug(std::string_view message, std::string_view source) { LogManager::shared().debug(message, source); }
void logInfo(std::string_view message, std::string_view source) { LogManager::shared().info(message, source); }
void logWarning(std::string_view message, std::string_view source) { LogManager::shared().warning(message, source); }
void logError(std::string_view message, std::string_view source) { LogManager::shared().error(message, source); }

// Prints the crash line straight away and also queues an error entry with source
// "ExceptionHandler" on the main queue.
void handleUncaughtException(std::string_view name, const std::optional<std::string>& reason) {
  const std::string detail = std::string(name) + " - " + reason.value_or("Unknown reason");
  platform::print("\u274C [ExceptionHandler] CRASH: " + detail);
  platform::Services::current().mainQueue()->async(
      [detail] { LogManager::shared().error("CRASH: " + detail, "ExceptionHandler"); });
}

}  // namespace Quellora
