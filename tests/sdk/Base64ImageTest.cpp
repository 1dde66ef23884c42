/*
 * Checks Utilities::base64StringToImage. A PNG that was Base64-encoded decodes back to an image of
 * the same size. Every other input gives the empty image of size zero, with no error: a newline
 * inside the text, a trailing space, characters outside the alphabet, valid Base64 of non-image
 * bytes, and a PNG cut in half.
 */
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "platform/imaging/ImageCodec.h"
#include "platform/imaging/PixelStore.h"
#include "sdk/Base64.h"
#include "sdk/Utilities.h"

namespace Quellora {
namespace {

using platform::CGSize;
using platform::imaging::Image;
using platform::imaging::ImageCodec;

// Encodes a solid four-channel bitmap as PNG and then as Base64; cv::Mat takes rows first, so
// height comes before width.
std::string pngText(int width, int height) {
  const Image image(platform::imaging::makeBitmap(cv::Mat(height, width, CV_8UC4, cv::Scalar(1, 2, 3, 255))));
  return Base64::encode(*ImageCodec::encodePNG(image));
}

TEST(Base64ImageTest, DecodesAPictureAndGivesTheEmptyImageOtherwise) {
  const std::string png = pngText(6, 4);
  const Image image = Utilities::base64StringToImage(png);
  ASSERT_TRUE(image.bitmap());
  EXPECT_EQ(image.size(), (CGSize{6, 4}));

  const std::string text = "hello";
  const std::string cases[] = {"", png.substr(0, 40) + "\n" + png.substr(40), png + " ", "!!!!",
                               Base64::encode(Bytes(text.begin(), text.end())), png.substr(0, png.size() / 2)};
  for (const auto& input : cases) {
    const Image empty = Utilities::base64StringToImage(input);
    EXPECT_TRUE(empty.isEmpty()) << input.substr(0, 20);
    EXPECT_EQ(empty.size(), (CGSize{0, 0}));
  }
}

}  // namespace
}  // namespace Quellora
