/*
 * Checks that loggableHeaderValue passes through only the values of Content-Type and
 * Content-Length, matching the name in any case. Every other value becomes "<redacted>", including
 * names that only begin with those words and the empty name.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/net/HTTPHeaders.h"

namespace Quellora::platform {
namespace {

TEST(HTTPHeaders, LogsShowOnlyContentTypeAndLengthValues) {
  const struct {
    const char* name;
    const char* value;
    const char* logged;
  } rows[] = {
      {"Content-Type", "application/json", "application/json"},
      {"content-length", "42", "42"},
      {"CONTENT-TYPE", "text/plain", "text/plain"},
      {"Authorization", "Bearer eyJhbGciOi.secret", "<redacted>"},
      {"X-Api-Key", "k-8c1f", "<redacted>"},
      {"Cookie", "session=abc", "<redacted>"},
      {"Set-Cookie", "session=abc", "<redacted>"},
      {"Content-Type-Options", "nosniff", "<redacted>"},
      {"Content-Length2", "1", "<redacted>"},
      {"", "x", "<redacted>"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(loggableHeaderValue(row.name, row.value), row.logged) << row.name;
  }
}

}  // namespace
}  // namespace Quellora::platform
