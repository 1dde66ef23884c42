/*
 * Tests the Base64 codec three ways: against standard vectors, by round-tripping every byte value,
 * and through a strict decoder that returns an empty result for any malformed text.
 */
#include <gtest/gtest.h>

#include "sdk/Base64.h"

using namespace Quellora;

// RFC 4648, section 10.
TEST(Base64, StandardTestVectors) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : vectors) {
    const Bytes bytes(plain, plain + std::char_traits<char>::length(plain));
    EXPECT_EQ(Base64::encode(bytes), encoded);
    EXPECT_EQ(Base64::decode(encoded), bytes) << encoded;
  }
}

TEST(Base64, EveryOctetValueRoundTrips) {
  Bytes all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<uint8_t>(i));
  // 255 bytes fill whole groups of three and need no padding, while 256 leave one byte over and
  // end in "==".
  for (size_t length : {255u, 256u, 257u}) {
    const Bytes bytes(all.begin(), all.begin() + static_cast<long>(std::min<size_t>(length, 256)));
    const std::string text = Base64::encode(bytes);
    EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    EXPECT_EQ(Base64::decode(text), bytes);
  }
  // 0xFB 0xFF yield '+' and '/', the last two characters of the standard alphabet, which tells it
  // apart from the URL-safe one.
  EXPECT_EQ(Base64::encode({0xFB, 0xFF}), "+/8=");
}

// Decoding requires a length that is a multiple of four, padding only at the end and at most two
// '=', no whitespace, no '-' or '_', and nothing after the padding.
TEST(Base64, RejectsAnythingOutsideTheAlphabet) {
  for (const char* bad : {"Zg=", "Zg", "Zm9vY", "Zg==\n", "\nZg==", "Z g==", "Zm9v!", "Zm9v-_8=", "=Zg=", "Zg=a",
                          "====", "Zm9vYg===", "Zg==Zg=="}) {
    EXPECT_FALSE(Base64::decode(bad)) << bad;
  }
}
