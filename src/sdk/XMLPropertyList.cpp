/*
 * Parses an XML property list into JSON with a recursive-descent reader over a string_view. A
 * Reader walks the text once with a single position. document() checks the prolog, the plist
 * wrapper and the trailing text, and value() dispatches on each element name to dict, array or a
 * leaf converter. Every fault throws the empty Malformed type, which parse catches to return
 * absent, so no partial result escapes. Dates stay as their text and data as its Base64 text, and
 * nesting beyond kMaxDepth is refused to bound the recursion.
 */
#include "sdk/XMLPropertyList.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "platform/foundation/Utf8Coding.h"
#include "sdk/Base64.h"
#include "sdk/Utf8.h"

namespace Quellora {

namespace {

constexpr int kMaxDepth = 64;

struct Malformed {};

// One pass over the text; every fault throws Malformed, caught at the top.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  nlohmann::json document() {
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    // The declaration is skipped up to "?>" without its attributes being read, so the input is
    // always taken as UTF-8.
    if (lookingAt("<?xml")) skipPast("?>");
    skipMisc();
    if (lookingAt("<!DOCTYPE")) doctype();
    skipMisc();
    const Tag plist = openTag();
    // The root must be a non-empty plist element; any version attribute is read and ignored by
    // openTag.
    if (plist.name != "plist" || plist.empty) throw Malformed{};
    skipMisc();
    nlohmann::json value = this->value(0);
    skipMisc();
    closeTag("plist");
    skipMisc();
    // Anything after the closing tag, other than white space and comments, fails, so two documents
    // in one text are refused.
    if (pos_ != text_.size()) throw Malformed{};
    return value;
  }

 private:
  struct Tag {
    std::string_view name;
    bool empty = false;
  };

  bool lookingAt(std::string_view s) const { return text_.substr(pos_, s.size()) == s; }

  void expect(std::string_view s) {
    if (!lookingAt(s)) throw Malformed{};
    pos_ += s.size();
  }

  void skipPast(std::string_view end) {
    const size_t at = text_.find(end, pos_);
    if (at == std::string_view::npos) throw Malformed{};
    pos_ = at + end.size();
  }

  static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

  void skipSpace() {
    while (pos_ < text_.size() && isSpace(text_[pos_])) ++pos_;
  }

  // White space and comments.
  void skipMisc() {
    // A comment's content is not checked. An unterminated comment fails in skipPast.
    for (skipSpace(); lookingAt("<!--"); skipSpace()) skipPast("-->");
  }

  // <!DOCTYPE name PUBLIC "..." "..."> with no internal subset.
  void doctype() {
    const size_t end = text_.find('>', pos_);
    if (end == std::string_view::npos) throw Malformed{};
    const std::string_view line = text_.substr(pos_, end - pos_);
    // substr(9, 1) is the character right after "<!DOCTYPE", which must be white space. A "["
    // subset is refused, so no entities can be declared, and "plist" must appear after the
    // keyword.
    if (line.find('[') != std::string_view::npos || line.substr(9, 1).find_first_of(" \t\r\n") != 0 ||
        line.find("plist", 9) == std::string_view::npos) {
      throw Malformed{};
    }
    pos_ = end + 1;
  }

  std::string_view name() {
    const size_t start = pos_;
    // Names use ASCII letters, digits and "_-:." only. An empty name fails, so "<" followed by a
    // space or "/" is refused.
    while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_' ||
                                   text_[pos_] == '-' || text_[pos_] == ':' || text_[pos_] == '.')) {
      ++pos_;
    }
    if (pos_ == start) throw Malformed{};
    return text_.substr(start, pos_ - start);
  }

  // <name attr="value" ...> or <name/>; attributes are read and ignored.
  Tag openTag() {
    expect("<");
    Tag tag{name()};
    for (;;) {
      // before catches a missing separator: in <a b="1"c="2">, nothing is skipped before c, so the
      // tag fails.
      const size_t before = pos_;
      skipSpace();
      if (lookingAt("/>")) {
        pos_ += 2;
        tag.empty = true;
        return tag;
      }
      if (lookingAt(">")) {
        ++pos_;
        return tag;
      }
      if (pos_ == before) throw Malformed{};
      name();
      skipSpace();
      expect("=");
      skipSpace();
      if (pos_ >= text_.size() || (text_[pos_] != '"' && text_[pos_] != '\'')) throw Malformed{};
      const char quote = text_[pos_++];
      const size_t end = text_.find(quote, pos_);
      // Attribute values may not hold "<" or "&", so references in attributes fail instead of
      // being expanded.
      if (end == std::string_view::npos || text_.substr(pos_, end - pos_).find_first_of("<&") != std::string_view::npos) {
        throw Malformed{};
      }
      pos_ = end + 1;
    }
  }

  void closeTag(std::string_view wanted) {
    expect("</");
    if (name() != wanted) throw Malformed{};
    skipSpace();
    expect(">");
  }

  static void appendCharacter(std::string& out, uint32_t cp) {
    // NUL, values above U+10FFFF and surrogates are not characters XML allows, so such references
    // fail.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) throw Malformed{};
    platform::appendUtf8(out, cp);
  }

  void reference(std::string& out) {
    const size_t end = text_.find(';', pos_);
    // At most 12 bytes may separate "&" from ";". pos_ is still at "&", so the name starts one
    // byte later.
    if (end == std::string_view::npos || end - pos_ > 12) throw Malformed{};
    const std::string_view ref = text_.substr(pos_ + 1, end - pos_ - 1);
    pos_ = end + 1;
    static const std::pair<std::string_view, char> predefined[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& [entity, c] : predefined) {
      if (ref == entity) {
        out += c;
        return;
      }
    }
    if (ref.size() < 2 || ref[0] != '#') throw Malformed{};
    // Only a lower-case "x" marks hex. from_chars takes no sign and no prefix, so "&#-1;" and
    // "&#x0x1;" fail.
    const bool hex = ref[1] == 'x';
    const std::string_view digits = ref.substr(hex ? 2 : 1);
    uint32_t cp = 0;
    const auto [last, error] = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
    if (digits.empty() || error != std::errc() || last != digits.data() + digits.size()) throw Malformed{};
    appendCharacter(out, cp);
  }

  // Character data up to the next tag.
  std::string characters() {
    std::string out;
    while (pos_ < text_.size() && text_[pos_] != '<') {
      if (text_[pos_] == '&') {
        reference(out);
      } else {
        out += text_[pos_++];
      }
    }
    // Checked after references are expanded, so raw ill-formed bytes anywhere in the text fail the
    // whole parse.
    if (!Utf8::isValid(out)) throw Malformed{};
    return out;
  }

  // The text of a leaf element whose open tag has been read.
  std::string leaf(const Tag& tag) {
    // <string/> and other empty leaves give "".
    if (tag.empty) return "";
    std::string text = characters();
    closeTag(tag.name);
    return text;
  }

  static nlohmann::json integer(const std::string& text) {
    int64_t value = 0;
    // from_chars rejects "+", so a leading "+" is skipped, but only when more follows. Example:
    // "+12" gives 12, while " 12", "0x10", "+" and values beyond int64_t fail.
    const char* first = text.data() + (text.size() > 1 && text[0] == '+' ? 1 : 0);
    const auto [last, error] = std::from_chars(first, text.data() + text.size(), value);
    if (first == text.data() + text.size() || error != std::errc() || last != text.data() + text.size()) {
      throw Malformed{};
    }
    return value;
  }

  static nlohmann::json real(const std::string& text) {
    // strtod would skip leading white space, so it is refused first. "nan" and "inf" parse but
    // then fail the finite check.
    if (text.empty() || isSpace(text.front()) || isSpace(text.back())) throw Malformed{};
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(value)) throw Malformed{};
    return value;
  }

  static nlohmann::json data(const std::string& text) {
    std::string compact;
    for (char c : text) {
      // Spaces and line breaks are dropped before decoding. The decoded bytes only test validity,
      // and the compact text is what is kept.
      if (!isSpace(c)) compact += c;
    }
    if (!Base64::decode(compact)) throw Malformed{};
    return compact;
  }

  nlohmann::json value(int depth) {
    // The plist's own value is depth 0, so 65 nested levels are accepted and the 66th fails.
    if (depth > kMaxDepth) throw Malformed{};
    const Tag tag = openTag();
    if (tag.name == "dict") return dict(tag, depth);
    if (tag.name == "array") return array(tag, depth);
    if (tag.name == "true" || tag.name == "false") {
      // Between the open and close tags of true and false nothing may stand, not even a space,
      // because closeTag expects "</" at once.
      if (!tag.empty) closeTag(tag.name);
      return tag.name == "true";
    }
    if (tag.name == "string" || tag.name == "date") return leaf(tag);
    if (tag.name == "integer") return integer(leaf(tag));
    if (tag.name == "real") return real(leaf(tag));
    if (tag.name == "data") return data(leaf(tag));
    throw Malformed{};
  }

  nlohmann::json dict(const Tag& tag, int depth) {
    nlohmann::json out = nlohmann::json::object();
    if (tag.empty) return out;
    // Runs until the next "</", which closeTag then requires to be "</dict>". A key with no value
    // fails in openTag.
    for (skipMisc(); !lookingAt("</"); skipMisc()) {
      const Tag key = openTag();
      if (key.name != "key") throw Malformed{};
      const std::string name = leaf(key);
      skipMisc();
      // A repeated key overwrites the earlier value, so the last one wins.
      out[name] = value(depth + 1);
    }
    closeTag("dict");
    return out;
  }

  nlohmann::json array(const Tag& tag, int depth) {
    nlohmann::json out = nlohmann::json::array();
    if (tag.empty) return out;
    for (skipMisc(); !lookingAt("</"); skipMisc()) out.push_back(value(depth + 1));
    closeTag("array");
    return out;
  }

  // Refers to the caller's text, which parse keeps alive for the one Reader.
  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

std::optional<nlohmann::json> XMLPropertyList::parse(std::string_view text) {
  try {
    return Reader(text).document();
  } catch (const Malformed&) {
    return std::nullopt;
  }
}

}  // namespace Quellora
