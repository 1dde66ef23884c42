/*
 * Checks each APIError factory against the kind it reports and the text localizedDescription
 * gives, using one table so a new kind needs only one row. The last two checks read back the
 * numeric status and the detail string carried by the error.
 */
#include <gtest/gtest.h>

#include <string>

#include "service/APIError.h"

namespace Quellora {
namespace {

TEST(APIError, KindsAndDescriptions) {
  const struct {
    APIError error;
    APIError::Kind kind;
    std::string description;
  } rows[] = {
      {APIError::httpError(504), APIError::Kind::httpError, "HTTP error: 504"},
      {APIError::decodingError("keyNotFound at statusCode"), APIError::Kind::decodingError,
       "Failed to decode response: keyNotFound at statusCode"},
      {APIError::tlsError("handshake"), APIError::Kind::tlsError, "TLS error: handshake"},
      {APIError::certificateError("refused"), APIError::Kind::certificateError, "Certificate error: refused"},
      {APIError::networkError("offline"), APIError::Kind::networkError, "Network error: offline"},
      {APIError::invalidResponse(), APIError::Kind::invalidResponse, "Invalid server response"},
      {APIError::invalidData(), APIError::Kind::invalidData, "Invalid data received"},
      {APIError::requestCancelled(), APIError::Kind::requestCancelled, "Request was cancelled"},
  };
  for (const auto& row : rows) {
    // The expected description is streamed as the failure message, so a mismatched kind names its
    // row.
    EXPECT_EQ(row.error.kind(), row.kind) << row.description;
    EXPECT_EQ(row.error.localizedDescription(), row.description);
  }
  // The status and the detail must also survive as separate fields, not only inside the
  // description text.
  EXPECT_EQ(APIError::httpError(504).status(), 504);
  EXPECT_EQ(APIError::certificateError("refused").detail(), "refused");
}

}  // namespace
}  // namespace Quellora
