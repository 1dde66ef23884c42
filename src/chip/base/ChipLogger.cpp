/*
 * Implements the chip loggers: each category accessor builds its ChipLogger once, as a
 * function-local static, on the subsystem name they all share. Every level method goes through
 * write, which composes the finished line and hands it to the OS log with the matching type. One
 * process-wide flag decides whether private arguments appear in clear; compose reads it on every
 * line, so a change applies to lines composed afterwards.
 */
#include "chip/base/ChipLogger.h"

#include <atomic>

#include "platform/Services.h"
#include "platform/foundation/Bundle.h"

namespace Quellora {

namespace {
// Atomic so that setPrivateDataVisible on one thread and compose on another do not race.
std::atomic<bool> privateDataVisible{false};

constexpr std::string_view kRedacted = "<private>";
// Flags, width, precision and length modifiers that may sit between % and the conversion.
constexpr std::string_view kModifiers = "0123456789.-+ #'lhqjzt";
}  // namespace

std::string LogArgument::text() const {
  switch (kind_) {
    case Kind::text: return std::string(text_);
    case Kind::signedNumber: return std::to_string(signed_);
    case Kind::unsignedNumber: return std::to_string(unsigned_);
    // The only place a deferred argument's describe runs; compose calls text only for arguments it
    // shows.
    case Kind::deferred: return deferred_.describe(deferred_.data, deferred_.size);
  }
  return {};
}

// The host's bundle identifier, read once; the kit's when the host's bundle names none.
const std::string& ChipLogger::subsystem() {
  // Initialized on the first call only; later calls return this same string.
  static const std::string name = platform::Services::current().mainBundle()->infoString("CFBundleIdentifier")
                                      .value_or(platform::Services::kitBundleIdentifier);
  return name;
}

const ChipLogger& ChipLogger::passportReader() {
  static const ChipLogger logger("passportReader");
  return logger;
}

const ChipLogger& ChipLogger::tagReader() {
  static const ChipLogger logger("tagReader");
  return logger;
}

const ChipLogger& ChipLogger::secureMessaging() {
  static const ChipLogger logger("secureMessaging");
  return logger;
}

const ChipLogger& ChipLogger::openSSL() {
  static const ChipLogger logger("openSSL");
  return logger;
}

const ChipLogger& ChipLogger::bac() {
  static const ChipLogger logger("BAC");
  return logger;
}

const ChipLogger& ChipLogger::chipAuth() {
  static const ChipLogger logger("chipAuthentication");
  return logger;
}

const ChipLogger& ChipLogger::pace() {
  static const ChipLogger logger("PACE");
  return logger;
}

ChipLogger::ChipLogger(std::string category) : log_(subsystem(), std::move(category)) {}

void ChipLogger::info(std::string_view format, std::initializer_list<LogArgument> arguments) const {
  write(platform::OSLogType::info, format, arguments);
}

void ChipLogger::notice(std::string_view format, std::initializer_list<LogArgument> arguments) const {
  write(platform::OSLogType::defaultType, format, arguments);
}

void ChipLogger::error(std::string_view format, std::initializer_list<LogArgument> arguments) const {
  write(platform::OSLogType::error, format, arguments);
}

void ChipLogger::fault(std::string_view format, std::initializer_list<LogArgument> arguments) const {
  write(platform::OSLogType::fault, format, arguments);
}

void ChipLogger::setPrivateDataVisible(bool visible) { privateDataVisible = visible; }

// Example: "key %s len %ld" with a private "abc" and a public 5 gives "key <private> len 5" while
// the flag is off.
std::string ChipLogger::compose(std::string_view format, std::initializer_list<LogArgument> arguments) {
  std::string line;
  auto next = arguments.begin();
  size_t i = 0;
  while (i < format.size()) {
    char c = format[i++];
    // A lone '%' at the very end of the format is copied as text.
    if (c != '%' || i == format.size()) {
      line += c;
      continue;
    }
    if (format[i] == '%') {
      line += '%';
      ++i;
      continue;
    }
    // Whatever character follows the modifiers counts as the conversion; its letter is never
    // checked.
    size_t start = i - 1;
    while (i < format.size() && kModifiers.find(format[i]) != std::string_view::npos) ++i;
    // With no argument left, or a format ending inside the modifiers, the spec is copied verbatim:
    // a third "%d" given two arguments stays "%d".
    if (i == format.size() || next == arguments.end()) {
      line += format.substr(start, i - start + (i < format.size() ? 1 : 0));
      i += i < format.size() ? 1 : 0;
      continue;
    }
    ++i;
    if (next->isPublic() || privateDataVisible) {
      line += next->text();
    } else {
      line += kRedacted;
    }
    ++next;
  }
  return line;
}

void ChipLogger::write(platform::OSLogType type, std::string_view format,
                       std::initializer_list<LogArgument> arguments) const {
  log_.log(type, compose(format, arguments));
}

}  // namespace Quellora
