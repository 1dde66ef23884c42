/*
 * Formats printf-style text from typed arguments without passing the caller's format to printf.
 * formatOrThrow copies literal runs and hands each conversion to Parser, then checkLength and
 * convert, which throw Mismatch at any fault. Text is cut and padded by code points here; numbers
 * go through snprintf with a spec rebuilt from parsed parts. formatString turns a Mismatch into
 * the unformatted text plus a reason, and formatted logs that reason.
 */
#include "platform/foundation/StringFormatter.h"

#include <cstdio>
#include <optional>
#include <stdexcept>

#include "platform/log/OSLog.h"

namespace Quellora::platform {

namespace {
// Checked after each digit, so a long digit run cannot overflow size_t and snprintf never gets a
// width or precision above 1000.
constexpr size_t kMaxFieldSize = 1000;

struct Mismatch : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One parsed conversion: %[n$][flags][width][.precision][length]conversion.
struct Conversion {
  std::optional<size_t> position;
  std::string flags;
  std::optional<size_t> width;
  std::optional<size_t> precision;
  std::string length;
  char kind = 0;
};

class Parser {
 public:
  Parser(std::string_view format, size_t start) : format_(format), at_(start) {}

  Conversion parse() {
    Conversion c;
    const size_t mark = at_;
    // Digits count as a position only when '$' follows, as in "%2$d"; otherwise parsing rewinds so
    // the same digits are read again as the width.
    if (auto digits = number(); digits && peek() == '$') {
      if (*digits == 0) throw Mismatch("argument position 0");
      c.position = *digits;
      ++at_;
    } else {
      at_ = mark;
    }
    while (std::string_view("-+ #0'").find(peek()) != std::string_view::npos && peek() != 0) {
      // A repeated flag is kept once, so "%--5s" has flags "-".
      if (c.flags.find(peek()) == std::string::npos) c.flags += peek();
      ++at_;
    }
    if (peek() == '*') throw Mismatch("'*' width is not supported");
    c.width = number();
    if (peek() == '.') {
      ++at_;
      if (peek() == '*') throw Mismatch("'*' precision is not supported");
      // A bare '.' with no digits means precision 0, as in printf.
      c.precision = number().value_or(0);
    }
    // Any run of these letters is gathered here; checkLength refuses the combinations that do not
    // fit the conversion.
    while (peek() == 'l' || peek() == 'h' || peek() == 'q' || peek() == 'z' || peek() == 'j' || peek() == 't') {
      c.length += peek();
      ++at_;
    }
    if (at_ >= format_.size()) throw Mismatch("format ends inside a conversion");
    c.kind = format_[at_++];
    return c;
  }

  size_t end() const { return at_; }

 private:
  char peek() const { return at_ < format_.size() ? format_[at_] : 0; }

  std::optional<size_t> number() {
    if (peek() < '0' || peek() > '9') return std::nullopt;
    size_t value = 0;
    while (peek() >= '0' && peek() <= '9') {
      value = value * 10 + static_cast<size_t>(peek() - '0');
      if (value > kMaxFieldSize) throw Mismatch("width, precision or position above 1000");
      ++at_;
    }
    return value;
  }

  std::string_view format_;
  size_t at_;
};

void checkLength(const Conversion& c) {
  const bool integer = c.kind == 'd' || c.kind == 'i' || c.kind == 'u';
  if (c.length.empty()) return;
  if (integer && (c.length == "l" || c.length == "ll" || c.length == "q" || c.length == "h" || c.length == "hh" ||
                  c.length == "z" || c.length == "j" || c.length == "t"))
    return;
  if (c.kind == 'f' && c.length == "l") return;
  throw Mismatch("length '" + c.length + "' does not fit %" + std::string(1, c.kind));
}

// Counts bytes that are not UTF-8 continuation bytes (10xxxxxx), so the two-byte "é" counts as
// one.
size_t codePoints(std::string_view text) {
  size_t count = 0;
  for (unsigned char ch : text) count += (ch & 0xC0) != 0x80;
  return count;
}

std::string formatText(const Conversion& c, const std::string& text) {
  // Precision cuts and width pads by code points, not bytes: "%-5.2s" with "héllo" keeps "hé" and
  // adds three spaces after it.
  std::string body(c.precision ? leadingCodePoints(text, *c.precision) : std::string_view(text));
  const size_t width = c.width.value_or(0);
  const size_t shown = codePoints(body);
  if (shown >= width) return body;
  const std::string pad(width - shown, ' ');
  return c.flags.find('-') != std::string::npos ? body + pad : pad + body;
}

// The number through snprintf, with a conversion spec built here from checked parts.
template <class T>
std::string formatNumber(const Conversion& c, const char* conversion, T value) {
  std::string spec = "%" + c.flags;
  if (c.width) spec += std::to_string(*c.width);
  if (c.precision) spec += "." + std::to_string(*c.precision);
  spec += conversion;
  // The first call only measures; the size excludes the terminating NUL, so the buffer gets one
  // byte more and is trimmed afterwards.
  const int size = std::snprintf(nullptr, 0, spec.c_str(), value);
  if (size < 0) throw Mismatch("number cannot be formatted");
  std::string out(static_cast<size_t>(size) + 1, '\0');
  std::snprintf(out.data(), out.size(), spec.c_str(), value);
  out.resize(static_cast<size_t>(size));
  return out;
}

std::string convert(const Conversion& c, const FormatArgument& argument) {
  const auto& v = argument.value;
  switch (c.kind) {
    case '@':
    case 's':
      if (auto* text = std::get_if<std::string>(&v)) return formatText(c, *text);
      throw Mismatch(std::string("%") + c.kind + " needs text");
    case 'd':
    case 'i':
      if (auto* i = std::get_if<int64_t>(&v)) return formatNumber(c, "lld", static_cast<long long>(*i));
      if (auto* u = std::get_if<uint64_t>(&v)) return formatNumber(c, "lld", static_cast<long long>(*u));
      throw Mismatch("%d needs an integer");
    case 'u':
      if (auto* i = std::get_if<int64_t>(&v)) return formatNumber(c, "llu", static_cast<unsigned long long>(*i));
      if (auto* u = std::get_if<uint64_t>(&v)) return formatNumber(c, "llu", static_cast<unsigned long long>(*u));
      throw Mismatch("%u needs an integer");
    case 'f':
      if (auto* d = std::get_if<double>(&v)) return formatNumber(c, "f", *d);
      throw Mismatch("%f needs a real number");
    case 'n':
      throw Mismatch("%n is refused");
    default:
      throw Mismatch(std::string("unknown conversion %") + c.kind);
  }
}

void checkSize(const std::string& out) {
  if (out.size() > maxFormattedBytes) throw Mismatch("formatted text above " + std::to_string(maxFormattedBytes) + " bytes");
}

std::string formatOrThrow(std::string_view format, const std::vector<FormatArgument>& arguments) {
  std::string out;
  size_t next = 0;
  size_t at = 0;
  while (at < format.size()) {
    const size_t percent = format.find('%', at);
    if (percent == std::string_view::npos) {
      out += format.substr(at);
      break;
    }
    out += format.substr(at, percent - at);
    if (percent + 1 < format.size() && format[percent + 1] == '%') {
      out += '%';
      at = percent + 2;
      continue;
    }
    Parser parser(format, percent + 1);
    const Conversion c = parser.parse();
    at = parser.end();
    checkLength(c);
    // Explicit positions are 1-based and do not advance `next`: "%2$s %s" takes argument 2, then
    // argument 1.
    const size_t index = c.position ? *c.position - 1 : next++;
    // %n skips the count check so that it reaches convert's refusal rather than a
    // too-few-arguments error.
    if (c.kind != 'n' && index >= arguments.size())
      throw Mismatch("too few arguments: conversion " + std::to_string(index + 1) + " of " +
                     std::to_string(arguments.size()));
    out += c.kind == 'n' ? convert(c, FormatArgument(0)) : convert(c, arguments[index]);
    // Checking after each conversion stops growth early; the check after the loop also covers a
    // trailing literal run.
    checkSize(out);
  }
  checkSize(out);
  return out;
}
}  // namespace

// Cuts just before the lead byte of code point number limit+1; text with at most `limit` code
// points comes back whole.
std::string_view leadingCodePoints(std::string_view text, size_t limit) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (count == limit) return text.substr(0, i);
      ++count;
    }
  }
  return text;
}

FormatResult formatString(std::string_view format, const std::vector<FormatArgument>& arguments) {
  try {
    return {formatOrThrow(format, arguments), {}};
  } catch (const Mismatch& mismatch) {
    // On a mismatch the whole format comes back unformatted, with the reason, and nothing partly
    // formatted is kept.
    return {std::string(format), mismatch.what()};
  }
}

std::string formatted(std::string_view format, const std::vector<FormatArgument>& arguments) {
  FormatResult result = formatString(format, arguments);
  if (!result.error.empty()) {
    // A function-local static, so the log is made once, on the first mismatch.
    static const OSLog log("com.quellora.platform", "format");
    log.log(OSLogType::error, "format mismatch: " + result.error);
  }
  return std::move(result.text);
}

}  // namespace Quellora::platform
