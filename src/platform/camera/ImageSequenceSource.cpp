/*
 * Plays a fixed list of picture files, one decoded file per next() call. The list is gathered once
 * at construction, either from a folder or from a printf pattern. At the end next() reports end,
 * or starts again from the first file when loop is set. A file that fails to decode gives a
 * failure item, and the sequence moves on past it.
 */
#include "platform/camera/ImageSequenceSource.h"

#include <algorithm>
#include <cstdio>

#include "platform/camera/CameraError.h"
#include "platform/camera/FramePixels.h"
#include "platform/camera/FrameSources.h"
#include "platform/imaging/ImageCodec.h"
#include "platform/imaging/PixelStore.h"

namespace Quellora::platform::camera {

namespace fs = std::filesystem;

namespace {
std::vector<fs::path> folderPictures(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  // The iterator reports errors through error instead of throwing, so an unreadable folder yields
  // no files, and the constructor's empty check then throws.
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.is_regular_file(error) && isPictureFile(entry.path())) files.push_back(entry.path());
  }
  // Paths sort by characters, so frame10.png comes before frame2.png unless the numbers are
  // zero-padded.
  std::sort(files.begin(), files.end());
  return files;
}

std::string numbered(const std::string& pattern, int number) {
  // The 32 extra bytes leave room for the digits that replace the conversion.
  std::vector<char> text(pattern.size() + 32);
  std::snprintf(text.data(), text.size(), pattern.c_str(), number);
  return text.data();
}

std::vector<fs::path> patternPictures(const std::string& pattern) {
  // Only one integer conversion (%d, %0Nd) is accepted in the pattern.
  const auto percent = pattern.find('%');
  const auto conversion = pattern.find('d', percent);
  // In "frame%03d.png" only digits lie between % and d, so it passes. "frame%s.png" has no d after
  // the %, and "%d_%d" has a second %, so both are rejected.
  if (percent == std::string::npos || conversion == std::string::npos ||
      pattern.find_first_not_of("0123456789", percent + 1) != conversion || pattern.find('%', percent + 1) != std::string::npos)
    throw CameraError("Not a picture sequence pattern: " + pattern);
  std::vector<fs::path> files;
  // Counting starts at 0 if that file exists, otherwise at 1, and stops at the first missing
  // number, so a gap ends the sequence.
  int number = fs::exists(numbered(pattern, 0)) ? 0 : 1;
  for (; fs::exists(numbered(pattern, number)); ++number) files.emplace_back(numbered(pattern, number));
  return files;
}
}  // namespace

ImageSequenceSource::ImageSequenceSource(const std::string& folderOrPattern, bool loop) : loop_(loop) {
  files_ = fs::is_directory(folderOrPattern) ? folderPictures(folderOrPattern) : patternPictures(folderOrPattern);
  if (files_.empty()) throw CameraError("No PNG or JPEG pictures in " + folderOrPattern);
}

SourceItem ImageSequenceSource::next() {
  if (position_ >= files_.size()) {
    if (!loop_) return SourceItem::end();
    position_ = 0;
  }
  // position_ advances before decoding, so the next call does not retry a file that failed.
  const fs::path& file = files_[position_++];
  const auto picture = imaging::ImageCodec::readFile(file, imaging::ImageCodec::cameraFrameBudget);
  if (!picture) return SourceItem::failure("Cannot decode " + file.string());
  return SourceItem::of(makeFrame(imaging::matOf(*picture->bitmap())));
}

}  // namespace Quellora::platform::camera
