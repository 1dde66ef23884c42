/*
 * Locates info.plist in the main bundle, reads it under a size cap and parses it as an XML
 * property list. It logs an error and returns nothing at each failure.
 */
#include "sdk/InfoPlistParser.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/Services.h"
#include "platform/foundation/Bundle.h"
#include "quellora/LogManager.h"
#include "sdk/XMLPropertyList.h"

namespace Quellora {

namespace {
constexpr std::streamsize kMaxFileBytes = 4 << 20;

std::optional<std::string> readSmallFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // Reads one byte past the 4 MiB cap, so a file over the cap is told apart from one exactly at it
  // and rejected.
  std::string text(static_cast<size_t>(kMaxFileBytes) + 1, '\0');
  in.read(text.data(), kMaxFileBytes + 1);
  if (in.bad() || in.gcount() > kMaxFileBytes) return std::nullopt;
  // Shrinks the buffer to the bytes actually read; a short file hits end of file, which does not
  // set bad().
  text.resize(static_cast<size_t>(in.gcount()));
  return text;
}
}  // namespace

std::optional<nlohmann::json> InfoPlistParser::getDictValue(const std::string& /*key*/) {
  const auto path = platform::Services::current().mainBundle()->pathForResource("info", "plist");
  if (!path) {
    logError("Could not find info.plist file", "InfoPlistParser");
    return std::nullopt;
  }
  const auto text = readSmallFile(*path);
  auto dictionary = text ? XMLPropertyList::parse(*text) : std::nullopt;
  if (!dictionary || !dictionary->is_object()) {
    logError("Dictionary could not be found", "InfoPlistParser");
    return std::nullopt;
  }
  return dictionary;
}

}  // namespace Quellora
