/*
 * Builds the message text for each kind; the constructor hands it to the Error base, so what() and
 * localizedDescription() both return it.
 */
#include "service/NetworkErrors.h"

namespace Quellora {

namespace {
// Only serverError puts the status in the text; for example, 503 gives "Server error with status
// code: 503".
std::string describe(NetworkErrors::Kind kind, int64_t status) {
  switch (kind) {
    case NetworkErrors::Kind::serverError: return "Server error with status code: " + std::to_string(status);
    case NetworkErrors::Kind::invalidResponse: return "Invalid response from server";
    case NetworkErrors::Kind::decodingError: return "Failed to decode response";
    case NetworkErrors::Kind::invalidURL: return "Invalid URL";
    case NetworkErrors::Kind::noData: return "No data received";
    case NetworkErrors::Kind::invalidBody: return "Invalid body";
  }
  // Reached only for a value outside the six enumerators, which gives an empty message.
  return "";
}
}  // namespace

NetworkErrors::NetworkErrors(Kind kind, int64_t status) : Error(describe(kind, status)), kind_(kind), status_(status) {}

}  // namespace Quellora
