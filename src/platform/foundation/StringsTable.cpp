#include "platform/foundation/StringsTable.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <utility>

#include "platform/foundation/HexDigit.h"
#include "platform/foundation/Utf8Coding.h"

namespace Quellora::platform {

namespace {
// Why and where reading stopped; `at` is npos when the text ran out.
struct Fault {
  const char* what = "";
  size_t at = std::string_view::npos;
  std::string text() const { return at == std::string_view::npos ? what : what + (" at offset " + std::to_string(at)); }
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

// Faults are returned, not thrown: lenient reading may meet one every few bytes.
class Reader {
 public:
  Reader(std::string_view text, StringsTable::Reading reading)
      : text_(text), lenient_(reading == StringsTable::Reading::lenient) {}

  // Reads entries into `table` until the end. An entry holding a NUL character
  // (say from "\0") is left out and named in `refused`. Strict reading stops at
  // the first fault (false; see fault()); lenient reading leaves the entry out and
  // reads on from the last string it began, which may start an entry of its own,
  // else past its first string, and never fails.
  bool readInto(std::map<std::string, std::string>& table, std::string& refused) {
    while (skipSpace()) {
      if (at_ >= text_.size()) return true;
      const size_t start = at_;
      std::string key, value;
      if (!entry(key, value)) {
        if (!lenient_) return false;
        at_ = lastString_ > start ? lastString_ : pastString(start);
        continue;
      }
      if (holdsNul(key) || holdsNul(value)) {
        if (refused.empty()) refused = "entry holding a NUL character refused at offset " + std::to_string(start);
        continue;
      }
      table[std::move(key)] = std::move(value);
    }
    return false;
  }

  const Fault& fault() const { return fault_; }

 private:
  bool fail(const char* what, size_t at = std::string_view::npos) {
    fault_ = {what, at};
    return false;
  }
  bool failHere(const char* what) { return fail(what, at_); }

  // `"key" = "value";`, `key = "value";` or, read strictly, `"key";` (the key is
  // its own value).
  bool entry(std::string& key, std::string& value) {
    if (!string(key) || !skipSpace()) return false;
    value = key;
    if (lenient_ && peek() != '=') return failHere("expected '='");
    if (peek() == '=') {
      ++at_;
      if (!skipSpace() || !string(value) || !skipSpace()) return false;
    }
    if (peek() != ';') return failHere("expected ';'");
    ++at_;
    return true;
  }

  char peek() const { return at_ < text_.size() ? text_[at_] : 0; }

  // Lenient reading ends a quoted string at its line: the entry is left out.
  bool atRefusedLineBreak() const { return lenient_ && isLineBreak(peek()); }

  bool skipSpace() {
    for (;;) {
      const char c = peek();
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
        ++at_;
      } else if (text_.substr(at_).starts_with("//")) {
        const size_t end = text_.find('\n', at_);
        at_ = end == std::string_view::npos ? text_.size() : end + 1;
      } else if (text_.substr(at_).starts_with("/*")) {
        // Once no "*/" follows, none follows any later "/*": the search is made once.
        const size_t end = at_ < noCommentEndFrom_ ? text_.find("*/", at_ + 2) : std::string_view::npos;
        if (end == std::string_view::npos) {
          noCommentEndFrom_ = std::min(noCommentEndFrom_, at_);
          if (!lenient_) return failHere("unterminated comment");
          return true;  // unclosed, it is no comment: text that forms no entry
        }
        at_ = end + 2;
      } else {
        return true;
      }
    }
  }

  static bool isBareChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_.$:/-").find(c) != std::string_view::npos;
  }

  // Where the string that begins at `from` ends: after its closing quote, at the
  // end of its line or the text, or after its bare characters; at least one
  // character on.
  size_t pastString(size_t from) const {
    size_t at = from;
    if (text_[at] == '"') {
      for (++at; at < text_.size() && !isLineBreak(text_[at]);) {
        if (text_[at] == '"') return at + 1;
        at += text_[at] == '\\' && at + 1 < text_.size() && !isLineBreak(text_[at + 1]) ? 2 : 1;
      }
      return at;
    }
    while (at < text_.size() && isBareChar(text_[at])) ++at;
    return at > from ? at : from + 1;
  }

  bool string(std::string& out) {
    lastString_ = at_;
    if (peek() == '"') return quoted(out);
    const size_t start = at_;
    while (peek() != 0 && isBareChar(peek())) ++at_;
    if (at_ == start) return failHere("expected a string");
    out.assign(text_.substr(start, at_ - start));
    return true;
  }

  bool quoted(std::string& out) {
    ++at_;
    out.clear();
    for (;;) {
      if (at_ >= text_.size()) return fail("unterminated string");
      if (atRefusedLineBreak()) return failHere("line break in a string");
      const char c = text_[at_++];
      if (c == '"') return true;
      if (c != '\\') {
        out += c;
      } else if (!escape(out)) {
        return false;
      }
    }
  }

  bool escape(std::string& out) {
    if (at_ >= text_.size()) return fail("unterminated string");
    if (atRefusedLineBreak()) return failHere("line break in a string");
    const char c = text_[at_++];
    switch (c) {
      case 'n': out += '\n'; return true;
      case 't': out += '\t'; return true;
      case 'r': out += '\r'; return true;
      case 'a': out += '\a'; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'v': out += '\v'; return true;
      case 'u':
      case 'U': return unicode(out);
      default: break;
    }
    if (c >= '0' && c <= '7') {
      uint32_t value = static_cast<uint32_t>(c - '0');
      for (int k = 0; k < 2 && peek() >= '0' && peek() <= '7'; ++k) value = value * 8 + static_cast<uint32_t>(text_[at_++] - '0');
      appendUtf8(out, value);
      return true;
    }
    out += c;  // \" \\ \' and any other character stand for themselves
    return true;
  }

  bool hex4(uint32_t& value) {
    value = 0;
    for (int k = 0; k < 4; ++k) {
      const int digit = hexDigitValue(peek());
      if (digit < 0) return failHere("bad \\U escape");
      value = value << 4 | static_cast<uint32_t>(digit);
      ++at_;
    }
    return true;
  }

  bool unicode(std::string& out) {
    uint32_t cp = 0;
    if (!hex4(cp)) return false;
    if (cp >= 0xD800 && cp <= 0xDBFF && text_.substr(at_).size() >= 2 && text_[at_] == '\\' &&
        (text_[at_ + 1] == 'U' || text_[at_ + 1] == 'u')) {
      at_ += 2;
      uint32_t low = 0;
      if (!hex4(low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return failHere("unpaired surrogate escape");
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    } else if (isSurrogate(cp)) {
      return failHere("unpaired surrogate escape");
    }
    appendUtf8(out, cp);
    return true;
  }

  std::string_view text_;
  const bool lenient_;
  size_t at_ = 0;
  size_t lastString_ = 0;  // where the last string read began
  size_t noCommentEndFrom_ = std::string_view::npos;
  Fault fault_;
};
}  // namespace

StringsTable StringsTable::parse(std::string_view bytes, Reading reading) {
  StringsTable table;
  std::string decodingError;
  const std::string text = decode(bytes, decodingError);
  if (reading == Reading::lenient && !decodingError.empty()) return {{}, decodingError};
  Reader reader(text, reading);
  std::string refused;
  const bool read = reader.readInto(table.entries, refused);
  if (reading == Reading::lenient) return table;
  if (!read) table.error = reader.fault().text();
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
