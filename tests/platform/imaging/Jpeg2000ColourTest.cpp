/*
 * Tests JPEG 2000 colour handling by taking JP2 files made by the PictureFiles fixture and
 * splicing new boxes into their header box. box builds one length-prefixed box, boxesOf splits a
 * byte range back into boxes, and withColourBoxes swaps the colour specification box for any list
 * of colour, palette, component mapping or channel definition boxes. Each altered file goes
 * through ImageCodec::decode, and farthestFrom compares the decoded bitmap in OpenCV's blue,
 * green, red, alpha order. Refusals are checked through LogCapture, which must hold exactly one
 * "imaging" line giving the reason.
 */
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "platform/imaging/BigEndian.h"
#include "platform/imaging/ImageCodec.h"
#include "platform/imaging/PixelStore.h"
#include "testing/fixtures/PictureFiles.h"
#include "testing/support/FuzzRegression.h"
#include "testing/support/LogCapture.h"

// JPEG 2000 pictures in each colour space a JP2 file can name, with palettes
// and with channel definitions: decoded to their colours, or refused with the
// reason logged.
namespace Quellora::platform::imaging {
namespace {

using testing::fixtures::PictureFiles;

// Lays out a box as JP2 does: a 4-byte big-endian length that counts its own 8 header bytes, then
// the 4-character type, then the contents. For example, 7 bytes of contents give a length of 15.
Bytes box(const std::string& type, const Bytes& contents) {
  const size_t length = 8 + contents.size();
  Bytes out;
  out.reserve(length);
  PictureFiles::putBigEndian(out, length, 4);
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), contents.begin(), contents.end());
  return out;
}

// The boxes from `at` to `end`, each whole (OpenJPEG writes 4-byte lengths).
std::vector<Bytes> boxesOf(const Bytes& bytes, size_t at, size_t end) {
  std::vector<Bytes> boxes;
  // Each step reads the length at `at` and moves past that whole box, so `end` must fall on a box
  // boundary.
  for (size_t length; at < end; at += length) {
    length = bigEndian(bytes, at, 4);
    boxes.emplace_back(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + length));
  }
  return boxes;
}

// The type is the four bytes after the length field.
std::string typeOf(const Bytes& box) { return std::string(box.begin() + 4, box.begin() + 8); }

// `jp2` with the colour specification box in its header box replaced by `colourBoxes`.
Bytes withColourBoxes(const Bytes& jp2, const std::vector<Bytes>& colourBoxes) {
  Bytes out;
  // Top-level boxes other than the header box, such as the code stream, are copied unchanged and
  // in their order.
  for (const Bytes& top : boxesOf(jp2, 0, jp2.size())) {
    if (typeOf(top) != "jp2h") {
      out.insert(out.end(), top.begin(), top.end());
      continue;
    }
    Bytes contents;
    // Inner boxes start 8 bytes in, past the header box's own length and type. A colour box is
    // swapped for the whole list at its place, and other inner boxes keep their order.
    for (const Bytes& inner : boxesOf(top, 8, top.size())) {
      const bool colour = typeOf(inner) == "colr";
      for (const Bytes& added : colour ? colourBoxes : std::vector<Bytes>{inner}) {
        contents.insert(contents.end(), added.begin(), added.end());
      }
    }
    // Rewrapping gives the header box a new length for its changed contents.
    const Bytes header = box("jp2h", contents);
    out.insert(out.end(), header.begin(), header.end());
  }
  return out;
}

// Contents are method 1 (enumerated), precedence 0 and approximation 0, then the 4-byte colour
// space. This test names the values where it uses them: 16 sRGB, 17 grey, 24 e-YCC, 12 CMYK, 14
// CIELab.
Bytes enumeratedColour(uint32_t space) {
  Bytes contents{1, 0, 0};
  PictureFiles::putBigEndian(contents, space, 4);
  return box("colr", contents);
}

// A restricted ICC profile: a 128-byte header naming its data colour space, no tags.
Bytes profileColour(const std::string& dataSpace) {
  // The profile's first 4 bytes are its big-endian size, 132, so only the low byte is set. Offset
  // 16 holds the data colour space, 20 the connection space 'XYZ ' and 36 the 'acsp' signature,
  // where ICC headers place them.
  Bytes profile(132, 0);
  profile[3] = 132;
  std::copy(dataSpace.begin(), dataSpace.end(), profile.begin() + 16);
  const std::string connection = "XYZ acsp";
  std::copy(connection.begin(), connection.begin() + 4, profile.begin() + 20);
  std::copy(connection.begin() + 4, connection.end(), profile.begin() + 36);
  // Method 2 marks a restricted ICC profile, which follows the precedence and approximation bytes.
  Bytes contents{2, 0, 0};
  contents.insert(contents.end(), profile.begin(), profile.end());
  return box("colr", contents);
}

// Assumes a decoded image that holds a bitmap, so it is used only after ASSERT_TRUE on the image.
const cv::Mat& pixelsOf(const std::optional<Image>& image) { return matOf(*image->bitmap()); }

// The largest difference of any pixel's channels from `expected`.
double farthestFrom(const cv::Mat& pixels, cv::Vec4b expected) {
  // NORM_INF of the difference is the largest absolute channel difference. The comparison matrix
  // is CV_8UC4, so `pixels` must have four 8-bit channels and the same size.
  return cv::norm(pixels, cv::Mat(pixels.size(), CV_8UC4, cv::Scalar(expected[0], expected[1], expected[2], expected[3])),
                  cv::NORM_INF);
}

// A test colour named for trace messages, its channels in OpenCV's blue, green, red order.
struct Colour {
  const char* name;
  cv::Vec3b bgr;
};
const Colour colours[] = {
    {"red", {0, 0, 255}}, {"green", {0, 255, 0}}, {"blue", {255, 0, 0}}, {"grey", {128, 128, 128}}, {"teal", {140, 120, 20}},
};

// `blocks` is the chroma block's width and height: 4:2:2 halves chroma across, and 4:2:0 halves it
// across and down.
struct Subsampling {
  const char* name;
  cv::Size blocks;
};
const Subsampling subsamplings[] = {{"4:4:4", {1, 1}}, {"4:2:2", {2, 1}}, {"4:2:0", {2, 2}}};

TEST(Jpeg2000ColourTest, YccPicturesOfEverySubsamplingDecodeAsTheirColour) {
  for (const auto& [subsamplingName, blocks] : subsamplings) {
    for (const auto& [colourName, bgr] : colours) {
      SCOPED_TRACE(std::string(subsamplingName) + " " + colourName);
      // 18 by 12 divides evenly by every block size.
      const cv::Mat flat(12, 18, CV_8UC3, cv::Scalar(bgr[0], bgr[1], bgr[2]));
      const Bytes sYCC = PictureFiles::jpeg2000YCC(flat, blocks);
      // Decoded bitmaps carry opaque alpha, and the tolerance of 2 below allows for rounding in
      // the YCC round trip.
      const cv::Vec4b expected(bgr[0], bgr[1], bgr[2], 255);
      // The same picture appears as an sYCC file, as that file relabelled e-YCC, and as a bare
      // code stream with no JP2 boxes.
      const std::pair<const char*, Bytes> files[] = {
          {"sYCC", sYCC},
          {"e-YCC", withColourBoxes(sYCC, {enumeratedColour(24)})},
          {"bare code stream, chroma subsampled", PictureFiles::jpeg2000YCC(flat, blocks, {.codeStream = true})},
      };
      for (const auto& [fileName, bytes] : files) {
        // A bare code stream has no colour box, so only subsampled chroma marks its components as
        // YCC; the 4:4:4 one is skipped.
        if (blocks == cv::Size(1, 1) && std::string(fileName).starts_with("bare")) continue;  // read as RGB
        const auto image = ImageCodec::decode(bytes);
        ASSERT_TRUE(image) << fileName;
        EXPECT_EQ(image->size(), (CGSize{18, 12})) << fileName;
        EXPECT_LE(farthestFrom(pixelsOf(image), expected), 2) << fileName;
      }
    }
  }
}

TEST(Jpeg2000ColourTest, YccChromaFollowsThePictureAtEverySubsampling) {
  // Red on the left, blue on the right, split on a chroma block's edge.
  cv::Mat halves(8, 16, CV_8UC3, cv::Scalar(0, 0, 255));
  // Column 8 is a multiple of every block width, so no chroma block holds both colours.
  halves.colRange(8, 16).setTo(cv::Scalar(255, 0, 0));
  for (const auto& [name, blocks] : subsamplings) {
    SCOPED_TRACE(name);
    const auto image = ImageCodec::decode(PictureFiles::jpeg2000YCC(halves, blocks));
    ASSERT_TRUE(image);
    EXPECT_LE(farthestFrom(pixelsOf(image).colRange(0, 8), {0, 0, 255, 255}), 2);
    EXPECT_LE(farthestFrom(pixelsOf(image).colRange(8, 16), {255, 0, 0, 255}), 2);
  }
}

TEST(Jpeg2000ColourTest, PalettesGiveTheColoursTheirIndicesName) {
  // Indices 0...3 in four bands; the palette's entries are 8-bit R, G, B.
  cv::Mat indices(8, 16, CV_8U);
  // x / 4 puts index 0 in columns 0 to 3, index 1 in columns 4 to 7, and so on.
  for (int x = 0; x < 16; ++x) indices.col(x).setTo(x / 4);
  const std::vector<cv::Vec3b> rgb = {{255, 0, 0}, {0, 200, 0}, {10, 20, 250}, {255, 255, 255}};
  // Palette contents are a 2-byte entry count, the column count 3, and each column's bit depth
  // less one, so 7 means 8 bits. The entries follow row by row.
  Bytes entries{0, uint8_t(rgb.size()), 3, 7, 7, 7};
  for (const auto& entry : rgb) entries.insert(entries.end(), {entry[0], entry[1], entry[2]});
  Bytes mapping;
  // Each mapping is 2-byte component 0, type 1 for palette, then the palette column, so all three
  // channels come from component 0's index.
  for (uint8_t column = 0; column < 3; ++column) mapping.insert(mapping.end(), {0, 0, 1, column});
  const Bytes paletted =
      withColourBoxes(PictureFiles::jpeg2000(indices), {enumeratedColour(16), box("pclr", entries), box("cmap", mapping)});
  const auto image = ImageCodec::decode(paletted);
  ASSERT_TRUE(image);
  for (int band = 0; band < 4; ++band) {
    SCOPED_TRACE(band);
    const cv::Vec3b& colour = rgb[size_t(band)];
    // rgb holds R, G, B, but the bitmap is B, G, R, A, so the channels are reversed. The match
    // must be exact because palette look-up does no arithmetic.
    EXPECT_EQ(farthestFrom(pixelsOf(image).colRange(4 * band, 4 * band + 4), {colour[2], colour[1], colour[0], 255}), 0);
  }
  // Without its component mapping, a palette is not used: the indices are grey.
  const auto unmapped = ImageCodec::decode(
      withColourBoxes(PictureFiles::jpeg2000(indices), {enumeratedColour(17), box("pclr", entries)}));
  ASSERT_TRUE(unmapped);
  // Column 15 lies in band 3, so the unused palette leaves index 3 showing as grey 3.
  EXPECT_EQ(pixelsOf(unmapped).at<cv::Vec4b>(0, 15), cv::Vec4b(3, 3, 3, 255));
}

TEST(Jpeg2000ColourTest, RestrictedIccProfilesOfGreyOrRgbDataDecode) {
  const cv::Mat teal(8, 8, CV_8UC3, cv::Scalar(140, 120, 20));
  const cv::Mat grey(8, 8, CV_8U, cv::Scalar(90));
  // Both profiles hold no tags, and exact matches show the samples come out unchanged as RGB or
  // grey.
  const auto colour = ImageCodec::decode(withColourBoxes(PictureFiles::jpeg2000(teal), {profileColour("RGB ")}));
  ASSERT_TRUE(colour);
  EXPECT_EQ(farthestFrom(pixelsOf(colour), {140, 120, 20, 255}), 0);
  const auto greyscale = ImageCodec::decode(withColourBoxes(PictureFiles::jpeg2000(grey), {profileColour("GRAY")}));
  ASSERT_TRUE(greyscale);
  EXPECT_EQ(farthestFrom(pixelsOf(greyscale), {90, 90, 90, 255}), 0);
}

TEST(Jpeg2000ColourTest, ColourSpacesTheKitDoesNotConvertAreRefusedWithTheReasonLogged) {
  testing::LogCapture log("");  // no debug records, as by default
  const cv::Mat teal(8, 8, CV_8UC3, cv::Scalar(140, 120, 20));
  const Bytes rgb = PictureFiles::jpeg2000(teal);
  // The unaltered file decodes, so each refusal below comes from its colour box alone.
  ASSERT_TRUE(ImageCodec::decode(rgb));
  const std::pair<Bytes, std::string> cases[] = {
      {enumeratedColour(12), "CMYK"},
      {enumeratedColour(14), "CIELab"},
      {enumeratedColour(99), "enumerated colour space 99"},
      {profileColour("CMYK"), "an ICC profile of 'CMYK' data"},
      // A signature of bytes that are no letters is not written into the log.
      {profileColour(std::string("\x01\x1B\n\xFF", 4)), "an ICC profile of another colour space"},
  };
  for (const auto& [colourBox, name] : cases) {
    SCOPED_TRACE(name);
    // Cleared for each case so that only that case's lines are counted.
    log.clear();
    EXPECT_FALSE(ImageCodec::decode(withColourBoxes(rgb, {colourBox})));
    const std::vector<std::string> lines = log.messages("imaging");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              "Picture refused: its JPEG 2000 colours are in " + name + ", where grey, sRGB, sYCC and e-YCC are converted");
  }
}

// A channel definition box: channel, type and association of each channel.
Bytes channelDefinitions(const std::vector<std::array<uint16_t, 3>>& channels) {
  // Contents are a 2-byte channel count, then each channel's number, type and association, each as
  // 2 bytes big-endian.
  Bytes contents;
  PictureFiles::putBigEndian(contents, channels.size(), 2);
  for (const auto& channel : channels) {
    for (const uint16_t field : channel) PictureFiles::putBigEndian(contents, field, 2);
  }
  return box("cdef", contents);
}

// Channel types and associations.
constexpr uint16_t colourType = 0, opacity = 1, premultipliedOpacity = 2, unspecified = 65535, wholePicture = 0;

// A flat 8 x 8 JP2 picture of one component per value, its colour
// specification box replaced by `boxes`.
Bytes definedPicture(const std::vector<uint8_t>& values, const std::vector<Bytes>& boxes) {
  std::vector<cv::Mat> planes;
  // Makes one 8 x 8 plane per value, in the order given, so `values` sets the component order.
  for (const uint8_t value : values) planes.emplace_back(8, 8, CV_8U, cv::Scalar(value));
  return withColourBoxes(PictureFiles::jpeg2000Components(planes), boxes);
}

// Flat pictures (mostly R 200, G 30, B 60, alpha 100) whose components come in
// another order, premultiplied, or beside channels a bitmap does not show, and
// the definitions that say so.
TEST(Jpeg2000ColourTest, ChannelDefinitionsSayWhichChannelIsEachColourAndTheOpacity) {
  const Bytes sRGB = enumeratedColour(16), grey = enumeratedColour(17);
  // Indices 0 and 1: the palette's entries are 8-bit R, G, B.
  const Bytes entries{0, 2, 3, 7, 7, 7, 0, 0, 0, 200, 30, 60};
  // Four zero bytes map component 0 for direct use. Each added mapping takes component 1 through
  // palette column 0, 1 or 2.
  Bytes alphaThenColours{0, 0, 0, 0};
  for (uint8_t column = 0; column < 3; ++column) alphaThenColours.insert(alphaThenColours.end(), {0, 1, 1, column});
  struct Case {
    const char* name;
    std::vector<uint8_t> values;
    std::vector<Bytes> boxes;
    cv::Vec4b expected;
  };
  // Expected values are B, G, R, A. A channel with no type, or an opacity a bitmap cannot show,
  // leaves the picture opaque. Premultiplied samples are divided back by their opacity: 40 × 255 /
  // 51 gives 200.
  const Case cases[] = {
      {"A, R, G, B",
       {100, 200, 30, 60},
       {sRGB, channelDefinitions({{0, opacity, wholePicture}, {1, colourType, 1}, {2, colourType, 2}, {3, colourType, 3}})},
       {60, 30, 200, 100}},
      {"B, G, R",
       {60, 30, 200},
       {sRGB, channelDefinitions({{0, colourType, 3}, {1, colourType, 2}, {2, colourType, 1}})},
       {60, 30, 200, 255}},
      // 200, 30 and 60 times 51 / 255.
      {"R, G, B premultiplied by A",
       {40, 6, 12, 51},
       {sRGB, channelDefinitions({{0, colourType, 1}, {1, colourType, 2}, {2, colourType, 3}, {3, premultipliedOpacity, 0}})},
       {60, 30, 200, 51}},
      {"R, G, B premultiplied by A, transparent",
       {40, 6, 12, 0},
       {sRGB, channelDefinitions({{0, colourType, 1}, {1, colourType, 2}, {2, colourType, 3}, {3, premultipliedOpacity, 0}})},
       {0, 0, 0, 0}},
      {"R, G, B and a channel of unspecified type",
       {200, 30, 60, 100},
       {sRGB, channelDefinitions({{0, colourType, 1}, {1, colourType, 2}, {2, colourType, 3}, {3, unspecified, 65535}})},
       {60, 30, 200, 255}},
      {"R, G, B and the opacity of red alone, which a bitmap cannot show",
       {200, 30, 60, 100},
       {sRGB, channelDefinitions({{0, colourType, 1}, {1, colourType, 2}, {2, colourType, 3}, {3, opacity, 1}})},
       {60, 30, 200, 255}},
      {"A, grey", {100, 90}, {grey, channelDefinitions({{0, opacity, wholePicture}, {1, colourType, 1}})}, {90, 90, 90, 100}},
      {"grey and the opacity of its one colour",
       {90, 100},
       {grey, channelDefinitions({{0, colourType, 1}, {1, opacity, 1}})},
       {90, 90, 90, 100}},
      // The one colour of the whole picture is its grey.
      {"grey and the opacity, both of the whole picture",
       {90, 100},
       {grey, channelDefinitions({{0, colourType, wholePicture}, {1, opacity, wholePicture}})},
       {90, 90, 90, 100}},
      // Channel 0 is component 0 itself, channels 1 to 3 the palette's columns for component 1.
      {"A, palette index",
       {100, 1},
       {sRGB, box("pclr", entries), box("cmap", alphaThenColours),
        channelDefinitions({{0, opacity, wholePicture}, {1, colourType, 1}, {2, colourType, 2}, {3, colourType, 3}})},
       {60, 30, 200, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto image = ImageCodec::decode(definedPicture(c.values, c.boxes));
    ASSERT_TRUE(image);
    // The single pixel gives a readable failure, and the whole-picture check catches any other
    // pixel that differs.
    EXPECT_EQ(pixelsOf(image).at<cv::Vec4b>(3, 5), c.expected);
    EXPECT_EQ(farthestFrom(pixelsOf(image), c.expected), 0);
  }
}

TEST(Jpeg2000ColourTest, ChannelDefinitionsThatCannotBeFollowedAreRefused) {
  testing::LogCapture log("");
  const Bytes sRGB = enumeratedColour(16), grey = enumeratedColour(17);
  const std::vector<uint8_t> argb{100, 200, 30, 60};
  const std::string refused = "Picture refused: its JPEG 2000 channel definitions ";
  const Bytes argbDefinitions =
      channelDefinitions({{0, opacity, wholePicture}, {1, colourType, 1}, {2, colourType, 2}, {3, colourType, 3}});
  const std::string headerBox = "Picture refused: its JP2 header box is missing or malformed, or holds a palette past 16 bits";
  struct Case {
    std::vector<uint8_t> values;
    std::vector<Bytes> boxes;
    std::string reason;
  };
  // Each case keeps four components, or three for grey, and breaks one rule in the definitions, so
  // the log must name that rule.
  const Case cases[] = {
      {argb,
       {sRGB, channelDefinitions({{0, opacity, wholePicture}, {1, colourType, 1}, {1, colourType, 2}, {3, colourType, 3}})},
       refused + "name channel 1 twice"},
      {argb,
       {sRGB, channelDefinitions({{4, opacity, wholePicture}, {1, colourType, 1}, {2, colourType, 2}, {3, colourType, 3}})},
       refused + "name channel 4 of channels 0 to 3"},
      {argb,
       {sRGB, channelDefinitions({{0, opacity, wholePicture}, {1, colourType, 1}, {2, colourType, 2}})},
       refused + "give colour 3 no channel"},
      {argb,
       {sRGB, channelDefinitions({{0, opacity, wholePicture}, {1, colourType, 1}, {2, colourType, 1}, {3, colourType, 3}})},
       refused + "give colour 1 twice"},
      {{90, 100, 100},
       {grey, channelDefinitions({{0, colourType, 1}, {1, opacity, wholePicture}, {2, premultipliedOpacity, wholePicture}})},
       refused + "give opacity twice"},
      // Which of three colours a colour of the whole picture is, they do not say.
      {argb,
       {sRGB, channelDefinitions(
                  {{0, opacity, wholePicture}, {1, colourType, wholePicture}, {2, colourType, 2}, {3, colourType, 3}})},
       refused + "give channel 1 the colour of the whole picture, which has 3 colours"},
      // Boxes cut short or repeated, refused as the header box is read.
      {argb, {sRGB, box("cdef", {0, 0})}, headerBox},
      {argb, {sRGB, box("cdef", {0, 2, 0, 0, 0, 1, 0, 0})}, headerBox},
      {argb, {sRGB, argbDefinitions, argbDefinitions}, headerBox},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    log.clear();
    EXPECT_FALSE(ImageCodec::decode(definedPicture(c.values, c.boxes)));
    // Comparing whole vectors also checks that no other imaging line was logged.
    EXPECT_EQ(log.messages("imaging"), std::vector<std::string>{c.reason});
  }
}

// The seed made with definedPicture({100, 200, 30, 60}) and the definitions of A, R, G, B above.
TEST(Jpeg2000ColourTest, ChannelDefinitionsSeedDecodesToItsPicture) {
  std::map<std::string, Bytes> seeds;
  // Seeds are moved into a map so that `at` throws, and so fails the test, if the named seed is
  // absent.
  for (auto& [name, bytes] : testing::fuzzSeeds("image")) seeds.emplace(name, std::move(bytes));
  const Bytes& seed = seeds.at("jp2-cdef-argb");
  // Keeps the seed under 1 KiB.
  EXPECT_LT(seed.size(), 1024u);
  const auto image = ImageCodec::decode(seed, ImageCodec::cameraFrameBudget);
  ASSERT_TRUE(image);
  EXPECT_EQ(farthestFrom(pixelsOf(image), {60, 30, 200, 100}), 0);
}

}  // namespace
}  // namespace Quellora::platform::imaging
