#include "platform/log/OSLog.h"

#include <cstdio>
#include <mutex>

namespace Quellora::platform {

namespace {
std::mutex sinkMutex;
OSLog::Sink currentSink;

void writeToStandardError(const OSLogRecord& record) {
  std::string line = record.subsystem + " [" + record.category + "] " + std::string(OSLog::typeName(record.type)) +
                     ": " + record.message + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}
}  // namespace

OSLog::OSLog(std::string subsystem, std::string category)
    : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

void OSLog::log(OSLogType type, std::string_view message) const {
  OSLogRecord record{subsystem_, category_, type, std::string(message)};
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

std::string_view OSLog::typeName(OSLogType type) {
  switch (type) {
    case OSLogType::debug: return "debug";
    case OSLogType::info: return "info";
    case OSLogType::defaultType: return "default";
    case OSLogType::error: return "error";
    case OSLogType::fault: return "fault";
  }
  return "default";
}

}  // namespace Quellora::platform
