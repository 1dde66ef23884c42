/*
 * Parses JSON text into an object or array, and looks up a MIME type by file extension in a map
 * built once from mimeTypeTable.
 */
#include "service/JSONHelpers.h"

#include <algorithm>
#include <map>

#include "platform/foundation/AsciiCase.h"
#include "service/MimeTypeTable.h"

namespace Quellora {

std::optional<nlohmann::json> toJSON(std::string_view text) {
  // The non-throwing parse returns a discarded value for malformed text instead of throwing.
  auto json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  // Valid scalar documents such as 42 or "x" are rejected too; only an object or array passes.
  if (json.is_discarded() || !(json.is_object() || json.is_array())) return std::nullopt;
  return json;
}

namespace {
// Lower-case extension to media type; where the table gives an extension twice, its first type.
std::map<std::string, std::string, std::less<>> typesByExtension() {
  // std::less<> enables heterogeneous lookup. The keys are lower-cased extensions and the values
  // are media types with their table casing kept.
  std::map<std::string, std::string, std::less<>> types;
  const std::string_view table = mimeTypeTable();
  // Walks the table line by line. The table's leading newline makes the first line empty, which
  // adds nothing because its inner loop never runs.
  for (size_t start = 0; start < table.size();) {
    // A final line without a newline still ends at the table's end.
    const size_t end = std::min(table.find('\n', start), table.size());
    const std::string_view line = table.substr(start, end - start);
    start = end + 1;
    // The media type is everything before the first space. A line with no space has no extensions.
    const size_t typeEnd = std::min(line.find(' '), line.size());
    // Each step reads the word between the space at `at` and the next space. For "image/jpeg jpeg
    // jpg" the first word is substr(11, 4) = "jpeg", then "jpg".
    for (size_t at = typeEnd; at < line.size();) {
      const size_t next = std::min(line.find(' ', at + 1), line.size());
      // emplace never overwrites, so an extension on several lines keeps its first type. "csh"
      // maps to application/x-csh, not text/x-csh. The key is lower-cased, so "AMR" and "amr"
      // become one key.
      types.emplace(platform::asciiLowercased(line.substr(at + 1, next - at - 1)), line.substr(0, typeEnd));
      at = next;
    }
  }
  return types;
}
}  // namespace

std::string mimeTypeForPath(std::string_view path) {
  // The map is built once, on first call; a function-local static initializes in a thread-safe
  // way.
  static const auto kTypes = typesByExtension();
  // Only '/' separates directories. A backslash stays part of the name.
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // The extension is the text after the last dot of the file name, e.g. "a/b.tar.gz" looks up
  // "gz". Table keys containing a dot, like "cwl.json", can therefore never match.
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  // Lower-cased so "PHOTO.JPG" finds "jpg" and returns image/jpeg.
  const std::string extension = platform::asciiLowercased(name.substr(dot + 1));
  const auto it = kTypes.find(extension);
  return it == kTypes.end() ? "application/octet-stream" : it->second;
}

}  // namespace Quellora
