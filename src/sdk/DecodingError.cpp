/*
 * Builds the error's message from its kind name, coding path and detail, before the constructor
 * moves those strings into the members.
 */
#include "sdk/DecodingError.h"

namespace Quellora {

namespace {
std::string describe(DecodingError::Kind kind, const std::string& path, const std::string& detail) {
  // Indexed by Kind's value, so the order must follow the enum. For example, keyNotFound with
  // "a.b" gives "keyNotFound at a.b: …", and an empty path drops " at".
  static constexpr const char* kNames[] = {"typeMismatch", "valueNotFound", "keyNotFound", "dataCorrupted"};
  std::string text = kNames[static_cast<int>(kind)];
  if (!path.empty()) text += " at " + path;
  return text + ": " + detail;
}
}  // namespace

DecodingError::DecodingError(Kind kind, std::string codingPath, std::string debugDescription)
    : Error(describe(kind, codingPath, debugDescription)),
      kind_(kind),
      codingPath_(std::move(codingPath)),
      debugDescription_(std::move(debugDescription)) {}

}  // namespace Quellora
