#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace Quellora::platform {

// A table of localised texts in the .strings text format:
//   /* comment */  // comment
//   "key" = "value";   key = "value";   "key";
// Quoted strings take the escapes \n \t \r \" \\ \' \a \b \f \v, octal \ooo and
// \Uxxxx / \uxxxx. The file is UTF-8 (BOM optional) or UTF-16 with a BOM.
struct StringsTable {
  // What reading does at a fault.
  enum class Reading {
    // Stops there and keeps the entries before it; `error` names the fault.
    strict,
    // Reads only `key = "value";` entries. Leaves out each entry it cannot
    // read (no '=' or ';', a bad escape, a quoted string running past its
    // line, a NUL character) and reads on after it; text that forms no entry
    // is passed over, and so is a "/*" that no "*/" closes. Only bytes that
    // are not valid text set `error`, and then no entry is kept.
    lenient,
  };

  std::map<std::string, std::string> entries;
  // Strict: empty when the whole file was read; otherwise what stopped the
  // reading (the entries before the fault are kept) or the first entry left
  // out for holding a NUL character. Lenient: see Reading::lenient.
  std::string error;

  static constexpr size_t kMaxFileSize = 4 * 1024 * 1024;

  static StringsTable parse(std::string_view bytes, Reading reading = Reading::strict);
  // An unreadable or oversized file gives no entries and an error.
  static StringsTable read(const std::filesystem::path& file, Reading reading = Reading::strict);
};

}  // namespace Quellora::platform
