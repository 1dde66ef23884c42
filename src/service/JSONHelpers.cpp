#include "service/JSONHelpers.h"

#include <map>

#include "platform/foundation/AsciiCase.h"

namespace Quellora {

std::optional<nlohmann::json> toJSON(std::string_view text) {
  auto json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded() || !(json.is_object() || json.is_array())) return std::nullopt;
  return json;
}

std::string mimeTypeForPath(std::string_view path) {
  static const std::map<std::string, std::string, std::less<>> kTypes = {
      {"aac", "audio/aac"},        {"avi", "video/x-msvideo"},   {"bmp", "image/bmp"},
      {"css", "text/css"},         {"csv", "text/csv"},          {"doc", "application/msword"},
      {"gif", "image/gif"},        {"gz", "application/gzip"},   {"heic", "image/heic"},
      {"heif", "image/heif"},      {"htm", "text/html"},         {"html", "text/html"},
      {"ico", "image/vnd.microsoft.icon"},                       {"jpeg", "image/jpeg"},
      {"jpg", "image/jpeg"},       {"js", "text/javascript"},    {"json", "application/json"},
      {"m4a", "audio/mp4"},        {"mov", "video/quicktime"},   {"mp3", "audio/mpeg"},
      {"mp4", "video/mp4"},        {"mpeg", "video/mpeg"},       {"obj", "model/obj"},
      {"pdf", "application/pdf"},  {"pem", "application/x-pem-file"},
      {"plist", "application/x-plist"},                          {"png", "image/png"},
      {"rtf", "application/rtf"},  {"svg", "image/svg+xml"},     {"tar", "application/x-tar"},
      {"tif", "image/tiff"},       {"tiff", "image/tiff"},       {"txt", "text/plain"},
      {"wav", "audio/wav"},        {"webm", "video/webm"},       {"webp", "image/webp"},
      {"xml", "application/xml"},  {"zip", "application/zip"},   {"der", "application/x-x509-ca-cert"},
      {"cer", "application/pkix-cert"},                          {"crt", "application/x-x509-ca-cert"},
  };
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  const std::string extension = platform::asciiLowercased(name.substr(dot + 1));
  const auto it = kTypes.find(extension);
  return it == kTypes.end() ? "application/octet-stream" : it->second;
}

}  // namespace Quellora
