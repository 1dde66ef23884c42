#include "platform/foundation/StringsTable.h"

#include <fstream>
#include <optional>
#include <stdexcept>
#include <utility>

#include "platform/foundation/HexDigit.h"
#include "platform/foundation/Utf8Coding.h"

namespace Quellora::platform {

namespace {
struct Fault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

bool isSurrogate(uint32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

// UTF-16 to UTF-8; stops at the first fault and names it in `error`.
std::string fromUtf16(std::string_view bytes, bool bigEndian, std::string& error) {
  std::string out;
  auto unit = [&](size_t i) -> uint32_t {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? (a << 8 | b) : (b << 8 | a);
  };
  size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    uint32_t cp = unit(i);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (isSurrogate(cp)) {
      error = "unpaired UTF-16 surrogate at byte " + std::to_string(i);
      return out;
    }
    appendUtf8(out, cp);
  }
  if (i < bytes.size()) error = "odd number of bytes in UTF-16 text";
  return out;
}

// Text in UTF-8 with the byte order mark removed; `error` names a decoding fault.
std::string decode(std::string_view bytes, std::string& error) {
  if (bytes.starts_with("\xFF\xFE")) return fromUtf16(bytes.substr(2), false, error);
  if (bytes.starts_with("\xFE\xFF")) return fromUtf16(bytes.substr(2), true, error);
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  const size_t valid = validUtf8Prefix(bytes);
  if (valid < bytes.size()) error = "malformed UTF-8 at byte " + std::to_string(valid);
  return std::string(bytes.substr(0, valid));
}

bool holdsNul(const std::string& text) { return text.find('\0') != std::string::npos; }

bool isLineBreak(char c) { return c == '\n' || c == '\r'; }

class Reader {
 public:
  Reader(std::string_view text, StringsTable::Reading reading)
      : text_(text), lenient_(reading == StringsTable::Reading::lenient) {}

  // Reads entries into `table` until the end or a fault (thrown). An entry
  // holding a NUL character (say from "\0") is left out and named in `refused`.
  void readInto(std::map<std::string, std::string>& table, std::string& refused) {
    while (skipSpace(), at_ < text_.size()) {
      const size_t start = at_;
      auto [key, value] = entry();
      if (holdsNul(key) || holdsNul(value)) {
        if (refused.empty()) refused = "entry holding a NUL character refused at offset " + std::to_string(start);
        continue;
      }
      table[std::move(key)] = std::move(value);
    }
  }

  // Reads every entry into `table`, leaving out those it cannot read and those
  // holding a NUL character; after a fault it reads on from where the fault lies.
  void readSkippingFaults(std::map<std::string, std::string>& table) {
    for (skipSpace(); at_ < text_.size(); skipSpace()) {
      const size_t start = at_;
      try {
        auto [key, value] = entry();
        if (!holdsNul(key) && !holdsNul(value)) table[std::move(key)] = std::move(value);
      } catch (const Fault&) {
        if (at_ == start) ++at_;  // nothing here starts an entry
      }
    }
  }

 private:
  // `"key" = "value";`, `key = "value";` or `"key";` (the key is its own value).
  std::pair<std::string, std::string> entry() {
    std::string key = string();
    skipSpace();
    std::string value = key;
    if (peek() == '=') {
      ++at_;
      skipSpace();
      value = string();
      skipSpace();
    }
    if (peek() != ';') throw Fault("expected ';' " + where());
    ++at_;
    return {std::move(key), std::move(value)};
  }

  char peek() const { return at_ < text_.size() ? text_[at_] : 0; }
  std::string where() const { return "at offset " + std::to_string(at_); }

  // Lenient reading ends a quoted string at its line: the entry is left out.
  void refuseLineBreak() const {
    if (lenient_ && isLineBreak(peek())) throw Fault("line break in a string " + where());
  }

  void skipSpace() {
    for (;;) {
      const char c = peek();
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
        ++at_;
      } else if (text_.substr(at_).starts_with("//")) {
        const size_t end = text_.find('\n', at_);
        at_ = end == std::string_view::npos ? text_.size() : end + 1;
      } else if (text_.substr(at_).starts_with("/*")) {
        const size_t end = text_.find("*/", at_ + 2);
        if (end == std::string_view::npos && !lenient_) throw Fault("unterminated comment " + where());
        at_ = end == std::string_view::npos ? text_.size() : end + 2;  // an unclosed comment runs to the end
      } else {
        return;
      }
    }
  }

  static bool isBareChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_.$:/-").find(c) != std::string_view::npos;
  }

  std::string string() {
    if (peek() == '"') return quoted();
    const size_t start = at_;
    while (peek() != 0 && isBareChar(peek())) ++at_;
    if (at_ == start) throw Fault("expected a string " + where());
    return std::string(text_.substr(start, at_ - start));
  }

  std::string quoted() {
    ++at_;
    std::string out;
    for (;;) {
      if (at_ >= text_.size()) throw Fault("unterminated string");
      refuseLineBreak();
      const char c = text_[at_++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      escape(out);
    }
  }

  void escape(std::string& out) {
    if (at_ >= text_.size()) throw Fault("unterminated string");
    refuseLineBreak();
    const char c = text_[at_++];
    switch (c) {
      case 'n': out += '\n'; return;
      case 't': out += '\t'; return;
      case 'r': out += '\r'; return;
      case 'a': out += '\a'; return;
      case 'b': out += '\b'; return;
      case 'f': out += '\f'; return;
      case 'v': out += '\v'; return;
      case 'u':
      case 'U': return unicode(out);
      default: break;
    }
    if (c >= '0' && c <= '7') {
      uint32_t value = static_cast<uint32_t>(c - '0');
      for (int k = 0; k < 2 && peek() >= '0' && peek() <= '7'; ++k) value = value * 8 + static_cast<uint32_t>(text_[at_++] - '0');
      appendUtf8(out, value);
      return;
    }
    out += c;  // \" \\ \' and any other character stand for themselves
  }

  uint32_t hex4() {
    uint32_t value = 0;
    for (int k = 0; k < 4; ++k) {
      const char h = peek();
      const int digit = hexDigitValue(h);
      if (digit < 0) throw Fault("bad \\U escape " + where());
      value = value << 4 | static_cast<uint32_t>(digit);
      ++at_;
    }
    return value;
  }

  void unicode(std::string& out) {
    uint32_t cp = hex4();
    if (cp >= 0xD800 && cp <= 0xDBFF && text_.substr(at_).size() >= 2 && text_[at_] == '\\' &&
        (text_[at_ + 1] == 'U' || text_[at_ + 1] == 'u')) {
      at_ += 2;
      const uint32_t low = hex4();
      if (low < 0xDC00 || low > 0xDFFF) throw Fault("unpaired surrogate escape " + where());
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    } else if (isSurrogate(cp)) {
      throw Fault("unpaired surrogate escape " + where());
    }
    appendUtf8(out, cp);
  }

  std::string_view text_;
  const bool lenient_;
  size_t at_ = 0;
};
}  // namespace

StringsTable StringsTable::parse(std::string_view bytes, Reading reading) {
  StringsTable table;
  std::string decodingError;
  const std::string text = decode(bytes, decodingError);
  if (reading == Reading::lenient) {
    if (!decodingError.empty()) return {{}, decodingError};
    Reader(text, reading).readSkippingFaults(table.entries);
    return table;
  }
  std::string refused;
  try {
    Reader(text, reading).readInto(table.entries, refused);
  } catch (const Fault& fault) {
    table.error = fault.what();
  }
  if (table.error.empty()) table.error = decodingError;
  if (table.error.empty()) table.error = refused;
  return table;
}

StringsTable StringsTable::read(const std::filesystem::path& file, Reading reading) {
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  if (error) return {{}, "cannot read " + file.filename().string()};
  if (size > kMaxFileSize) return {{}, file.filename().string() + " is larger than 4 MiB"};
  std::ifstream in(file, std::ios::binary);
  std::string bytes(static_cast<size_t>(size), '\0');
  if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
    return {{}, "cannot read " + file.filename().string()};
  }
  return parse(bytes, reading);
}

}  // namespace Quellora::platform
