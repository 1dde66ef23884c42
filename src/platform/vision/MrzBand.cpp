#include "platform/vision/MrzBand.h"

#include <algorithm>

namespace Quellora::platform::vision {

namespace {

constexpr size_t kMinimumCharacters = 28;
constexpr double kMrzShare = 0.9;

bool isMrzCharacter(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '<'; }

// The MRZ-like lines' boxes together, inside the picture, a line height wider
// on either side and two higher and lower: an MRZ line the page's layout
// garbled beyond looking like one lies within.
cv::Rect bandAround(const std::vector<ReadLine>& lines, cv::Size picture) {
  cv::Rect band;
  int height = 0;
  for (const auto& line : lines) {
    if (!MrzBand::looksLikeMrz(line.text)) continue;
    band = band.empty() ? line.box : (band | line.box);
    height = std::max(height, line.box.height);
  }
  if (band.empty()) return band;
  return cv::Rect(band.x - height, band.y - 2 * height, band.width + 2 * height, band.height + 4 * height) &
         cv::Rect(cv::Point(), picture);
}

}  // namespace

bool MrzBand::looksLikeMrz(const std::string& text) {
  size_t characters = 0, mrz = 0;
  for (const char c : text) {
    if (c == ' ') continue;
    ++characters;
    mrz += isMrzCharacter(c) ? 1 : 0;
  }
  const bool fillers = text.find('<') != std::string::npos;
  const bool unbroken = mrz == characters && text.find(' ') == std::string::npos;
  return characters >= kMinimumCharacters && double(mrz) >= kMrzShare * double(characters) && (fillers || unbroken);
}

std::vector<ReadLine> MrzBand::reread(const cv::Mat& bgra, std::vector<ReadLine> lines, TextReadOptions options) {
  const cv::Rect band = bandAround(lines, bgra.size());
  if (band.empty()) return lines;
  options.layout = TextLayout::singleBlock;
  options.minimumWidth = 0;
  std::vector<ReadLine> again = TextReader::read(bgra(band), options);
  if (again.empty()) return lines;
  const cv::Point offset = band.tl();
  for (auto& line : again) {
    line.box += offset;
    for (auto& symbol : line.symbols) symbol.box += offset;
  }
  // The band's lines take the place of the lines read inside it.
  std::vector<ReadLine> out;
  bool placed = false;
  for (auto& line : lines) {
    const cv::Point centre = (line.box.tl() + line.box.br()) / 2;
    if (!band.contains(centre)) {
      out.push_back(std::move(line));
    } else if (!placed) {
      out.insert(out.end(), std::make_move_iterator(again.begin()), std::make_move_iterator(again.end()));
      placed = true;
    }
  }
  return out;
}

}  // namespace Quellora::platform::vision
