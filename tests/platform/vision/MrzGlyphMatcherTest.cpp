#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/imaging/ImageFilters.h"
#include "platform/imaging/PixelStore.h"
#include "platform/vision/OpenCVVisionBackend.h"
#include "testing/fixtures/Mrz.h"
#include "tests/platform/vision/VisionFrames.h"

namespace Quellora::platform::vision {
namespace {

using test::pictureOf;
using testing::fixtures::Document;
using testing::fixtures::Documents;
using testing::fixtures::Frame;
using testing::fixtures::FrameOptions;
using testing::fixtures::Frames;
using testing::fixtures::Mrz;
using testing::fixtures::PassportFields;

// Edits (insert, delete, replace) from `read`, spaces dropped, to `truth`.
size_t errors(const std::string& read, const std::string& truth) {
  // Spaces are removed only from the read text, since the truth lines have none.
  std::string a;
  for (char c : read) {
    if (c != ' ') a += c;
  }
  // A single-row edit-distance table, where row[j] holds the distance from the first i read
  // characters to the first j truth characters. For example "P<UT0" against "P<UTO" gives 1.
  std::vector<size_t> row(truth.size() + 1);
  for (size_t j = 0; j <= truth.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    // diagonal keeps the previous row's value at j-1 before row[j-1] is overwritten.
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= truth.size(); ++j) {
      const size_t above = row[j];
      // The three choices are deleting a read character, inserting a truth character, and matching
      // or substituting.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == truth[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[truth.size()];
}

// The fewest errors of any line read against each MRZ line.
std::array<size_t, 2> errorsOf(const std::vector<TextObservation>& lines, const std::array<std::string, 2>& truth,
                               std::string& seen) {
  // Each score starts at the full length of its truth line, so with no lines read each line counts
  // as missing entirely.
  std::array<size_t, 2> best{truth[0].size(), truth[1].size()};
  for (const auto& line : lines) {
    // Everything read is gathered into `seen` so a failure message shows what was read.
    seen += line.text + " | ";
    for (size_t i = 0; i < 2; ++i) best[i] = std::min(best[i], errors(line.text, truth[i]));
  }
  return best;
}

struct PageCase {
  const char* name;
  int page;  // 0: the shared page, 1: short names and many fillers
  cv::Size size;
  double perspective;
  bool band;      // the MRZ band alone, else the whole frame
  bool prepared;  // contrast, brightness and exposure as the capture prepares text
};

// Built once, and used both to draw page 1 and as its expected text, so the picture and the truth
// always agree.
const std::array<std::string, 2>& shortNameMrz() {
  static const std::array<std::string, 2> lines =
      Mrz::td3("D", "LI", "XU", "X0K8C1", "D", "001231", 'M', "301130");
  return lines;
}

// Page 0 is the shared passport fixture. Page 1 is built once from short names whose MRZ is
// shortNameMrz().
const Document& page(int which) {
  if (which == 0) return test::VisionDocuments::passportPage();
  static const Document document = [] {
    PassportFields fields;
    fields.surname = "LI";
    fields.givenNames = "XU";
    fields.documentNumber = "X0K8C1";
    fields.mrz = shortNameMrz();
    return Documents::passportPage(fields);
  }();
  return document;
}

const std::array<std::string, 2>& truthOf(int which) {
  return which == 0 ? test::VisionDocuments::mrzLines() : shortNameMrz();
}

imaging::Image pictureOfCase(const PageCase& c) {
  FrameOptions options;
  options.size = c.size;
  options.widthShare = 0.6;
  options.perspective = c.perspective;
  // The seed is taken from width plus page, so each size and page gets its own frame, the same on
  // every run.
  options.seed = uint64_t(c.size.width + c.page);
  const Frame frame = Frames::compose(page(c.page), options);
  cv::Mat pixels = frame.image;
  // The MRZ rectangle is clipped to the frame, since tilt can push it past an edge. The crop is
  // cloned so the band owns its pixels.
  if (c.band) pixels = frame.image(cv::Rect(*frame.mrz) & cv::Rect(cv::Point(), c.size)).clone();
  if (!c.prepared) return pictureOf(pixels);
  namespace Filters = imaging::ImageFilters;
  const imaging::Image plain = pictureOf(pixels);
  // The two filters run in this order on the plain picture, and the result is turned back into a
  // Mat to build the picture.
  const auto prepared = Filters::exposureAdjust(
      Filters::colorControls(imaging::FilterImage::from(*plain.bitmap()), 1, 0.05, 1.3), 0.3);
  return pictureOf(imaging::matOf(prepared));
}

class MrzGlyphMatcherTest : public ::testing::TestWithParam<PageCase> {};

// Line 1 (names and fillers) exactly; line 2 no worse than Tesseract alone
// and at most its one O/0 confusion.
TEST_P(MrzGlyphMatcherTest, ReadsTheFillersAndKeepsTesseractsCharacters) {
  OpenCVVisionBackend vision;
  const imaging::Image picture = pictureOfCase(GetParam());
  std::string plainSeen, matchedSeen;
  // The two calls differ only in the second option, which is the one under test.
  const auto plainLines = vision.recognizeText(picture, {false, false});
  const auto matchedLines = vision.recognizeText(picture, {false, true});
  const auto plain = errorsOf(plainLines, truthOf(GetParam().page), plainSeen);
  const auto matched = errorsOf(matchedLines, truthOf(GetParam().page), matchedSeen);
  const std::string seen = "\nplain: " + plainSeen + "\nmatched: " + matchedSeen;
  EXPECT_EQ(matched[0], 0u) << seen;
  EXPECT_LE(matched[1], plain[1]) << seen;
  EXPECT_LE(matched[1], 1u) << seen;
  // The matcher may change characters but not the number of lines, which the per-line comparison
  // below relies on.
  ASSERT_EQ(matchedLines.size(), plainLines.size());
  for (size_t i = 0; i < matchedLines.size(); ++i) {
    EXPECT_GE(matchedLines[i].confidence, 0);
    EXPECT_LE(matchedLines[i].confidence, 1);
    // Boxes stay Tesseract's.
    EXPECT_EQ(matchedLines[i].boundingBox, plainLines[i].boundingBox);
  }
}

// On the ID front both text and confidence must be identical with and without the second option.
TEST(MrzGlyphMatcherTest, LeavesOtherTextAsRead) {
  OpenCVVisionBackend vision;
  FrameOptions options;
  options.widthShare = 0.6;
  const Frame frame = Frames::compose(test::VisionDocuments::idFront(), options);
  const auto plain = vision.recognizeText(pictureOf(frame.image), {true, false});
  const auto matched = vision.recognizeText(pictureOf(frame.image), {true, true});
  ASSERT_EQ(matched.size(), plain.size());
  for (size_t i = 0; i < plain.size(); ++i) {
    EXPECT_EQ(matched[i].text, plain[i].text);
    EXPECT_EQ(matched[i].confidence, plain[i].confidence);
  }
}

// Each case is named after its first field in the test output.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, MrzGlyphMatcherTest,
    ::testing::Values(PageCase{"Band720", 0, {1280, 720}, 0, true, false},
                      PageCase{"Band1080", 0, {1920, 1080}, 0, true, false},
                      PageCase{"BandTilted720", 0, {1280, 720}, 0.05, true, false},
                      PageCase{"BandTilted1080", 0, {1920, 1080}, 0.05, true, false},
                      PageCase{"Frame720", 0, {1280, 720}, 0.05, false, false},
                      PageCase{"Frame1080", 0, {1920, 1080}, 0.05, false, false},
                      PageCase{"PreparedBand720", 0, {1280, 720}, 0, true, true},
                      PageCase{"PreparedBand1080", 0, {1920, 1080}, 0.05, true, true},
                      PageCase{"ShortNamesBand720", 1, {1280, 720}, 0, true, false},
                      PageCase{"ShortNamesBand1080", 1, {1920, 1080}, 0.05, true, false},
                      PageCase{"ShortNamesFrame1080", 1, {1920, 1080}, 0.05, false, false},
                      PageCase{"ShortNamesPrepared720", 1, {1280, 720}, 0.05, true, true}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace Quellora::platform::vision
