/*
 * Tests URL::parse on absolute, IPv6 and relative addresses, and withoutQuery, which drops query
 * and fragment but keeps user and port.
 */
#include <gtest/gtest.h>

#include "platform/foundation/URL.h"

using Quellora::platform::URL;

TEST(URL, ParsesComponents) {
  auto url = URL::parse("https://user@mobile.qa.example.com:8443/verifi/api/verification?clientId=1&x=%20#frag");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme(), "https");
  EXPECT_EQ(url->host(), "mobile.qa.example.com");
  EXPECT_EQ(url->port(), 8443);
  EXPECT_EQ(url->path(), "/verifi/api/verification");
  EXPECT_EQ(url->query(), "clientId=1&x=%20");
  EXPECT_EQ(Quellora::platform::withoutQuery(*url), "https://user@mobile.qa.example.com:8443/verifi/api/verification");
  // The fragment begins at "#", so the "?x" after it belongs to the fragment, not a query, and
  // both are dropped.
  EXPECT_EQ(Quellora::platform::withoutQuery(*URL::parse("https://example.com/a#f?x")), "https://example.com/a");

  auto v6 = URL::parse("https://[::1]:9/");
  ASSERT_TRUE(v6);
  // The brackets around an IPv6 host are not part of host().
  EXPECT_EQ(v6->host(), "::1");
  EXPECT_EQ(v6->port(), 9);

  auto relative = URL::parse("/verifi/api/verification");
  ASSERT_TRUE(relative);
  EXPECT_EQ(relative->scheme(), "");
  EXPECT_EQ(relative->host(), "");
}

TEST(URL, RefusesTextThatIsNoURL) {
  // Refused: a space, a bad or truncated percent escape, port 99999 or one with letters, an
  // unclosed bracket, raw non-ASCII bytes and a newline.
  for (const char* bad : {"", "https://exa mple.com/", "https://example.com/%zz", "https://example.com/%4",
                          "https://example.com:99999/", "https://example.com:8a/", "https://[::1/",
                          "https://example.com/\xC3\xA9", "https://example.com/\n"}) {
    EXPECT_FALSE(URL::parse(bad)) << bad;
  }
}
