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
  std::map<std::string, std::string> entries;
  // Empty when the whole file was read; otherwise what stopped the reading
  // (the entries before the fault are kept) or the first entry left out for
  // holding a NUL character.
  std::string error;

  static constexpr size_t kMaxFileSize = 4 * 1024 * 1024;

  static StringsTable parse(std::string_view bytes);
  // An unreadable or oversized file gives no entries and an error.
  static StringsTable read(const std::filesystem::path& file);
};

}  // namespace Quellora::platform
