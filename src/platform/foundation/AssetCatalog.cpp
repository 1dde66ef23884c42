/*
 * Builds an in-memory index of a bundle's Assets folder once, at construction, and answers lookups
 * by key from three maps. Image files are grouped by stem with any @2x or @3x suffix stripped.
 * Data files are indexed by stem and read on each request, and colours are parsed from Colors.json
 * into RGBA arrays. Every name must pass isKey, and every file must be a regular file without
 * following links.
 */
#include "platform/foundation/AssetCatalog.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "platform/foundation/AsciiCase.h"
#include "platform/log/OSLog.h"

namespace Quellora::platform {

namespace fs = std::filesystem;

namespace {
const OSLog& assetLog() {
  static const OSLog log("com.quellora.platform", "assets");
  return log;
}

// The regular files (never links) directly in `folder`.
std::vector<fs::path> plainFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  // A missing or unreadable folder sets the error code and yields an empty list rather than an
  // exception.
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.symlink_status(error).type() == fs::file_type::regular) files.push_back(entry.path());
  }
  // Sorting makes the result independent of directory order, which decides which file wins when
  // two share a key.
  std::sort(files.begin(), files.end());
  return files;
}

std::optional<double> unit(const nlohmann::json& value) {
  if (!value.is_number()) return std::nullopt;
  const double v = value.get<double>();
  // Non-numbers and non-finite values are rejected; values are not clamped, so 1.2 is kept.
  return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

std::optional<std::array<double, 4>> parseHex(const std::string& text) {
  // The length check comes first, so front() is never called on an empty string.
  if ((text.size() != 7 && text.size() != 9) || text.front() != '#') return std::nullopt;
  std::array<double, 4> rgba{0, 0, 0, 1};
  // Reads 3 pairs for "#RRGGBB" and 4 for "#RRGGBBAA"; for example, "#FF8000" gives 1.0, 0.502 and
  // 0, with alpha left at 1.
  for (size_t i = 0; i * 2 + 1 < text.size(); ++i) {
    const std::string pair = text.substr(1 + i * 2, 2);
    if (pair.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return std::nullopt;
    rgba[i] = std::stoi(pair, nullptr, 16) / 255.0;
  }
  return rgba;
}

std::optional<std::array<double, 4>> parseColor(const nlohmann::json& value) {
  if (value.is_string()) return parseHex(value.get<std::string>());
  if (!value.is_object()) return std::nullopt;
  std::array<double, 4> rgba{0, 0, 0, 1};
  const char* names[] = {"red", "green", "blue", "alpha"};
  for (size_t i = 0; i < 4; ++i) {
    auto it = value.find(names[i]);
    if (it == value.end()) {
      // Red, green and blue are required; a missing alpha keeps the default 1.
      if (i < 3) return std::nullopt;
      continue;
    }
    auto v = unit(*it);
    if (!v) return std::nullopt;
    rgba[i] = *v;
  }
  return rgba;
}
}  // namespace

bool AssetCatalog::isKey(const std::string& key) {
  // The three-character string is built with an explicit length so the NUL is part of the set; a
  // plain literal would stop before it.
  return !key.empty() && key.front() != '.' && key.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

AssetCatalog::AssetCatalog(const fs::path& bundleRoot) {
  const fs::path assets = bundleRoot / "Assets";
  for (const fs::path& file : plainFiles(assets)) {
    const std::string extension = asciiLowercased(file.extension().string());
    // The extension is compared in lower case, so "logo.PNG" counts.
    if (extension != ".png" && extension != ".jpg" && extension != ".jpeg") continue;
    std::string key = file.stem().string();
    double scale = 1;
    for (const auto& [suffix, s] : {std::pair{"@2x", 2.0}, std::pair{"@3x", 3.0}}) {
      // The length check keeps a bare "@2x.png" as key "@2x" at scale 1 instead of an empty key.
      if (key.size() > 3 && key.ends_with(suffix)) {
        key.resize(key.size() - 3);
        scale = s;
      }
    }
    if (!isKey(key)) continue;
    auto [it, added] = images_.try_emplace(key, ImageFile{file, scale});
    // For one key the highest scale wins; at equal scale the first file in sorted order stays,
    // e.g. "a.jpg" before "a.png".
    if (!added && scale > it->second.scale) it->second = {file, scale};
  }
  for (const fs::path& file : plainFiles(assets / "Data")) {
    // When several files share a stem but not an extension, the first in sorted order is kept.
    if (const std::string key = file.stem().string(); isKey(key)) data_.try_emplace(key, file);
  }
  const fs::path colorFile = assets / "Colors.json";
  std::error_code error;
  // A missing file or a link is skipped without a log entry.
  if (fs::symlink_status(colorFile, error).type() != fs::file_type::regular) return;
  std::ifstream in(colorFile);
  // Parsing without exceptions yields a discarded value on bad JSON, which is not an object and so
  // is logged below.
  const auto parsed = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) {
    assetLog().log(OSLogType::error, "Colors.json is not a JSON object");
    return;
  }
  for (const auto& [key, value] : parsed.items()) {
    auto rgba = parseColor(value);
    // Bad entries are logged and skipped; the rest of the file still loads.
    if (!rgba || !isKey(key)) {
      assetLog().log(OSLogType::error, "Colors.json: colour \"" + key + "\" is not a colour");
      continue;
    }
    colors_.emplace(key, *rgba);
  }
}

std::optional<AssetCatalog::ImageFile> AssetCatalog::image(const std::string& key) const {
  auto it = images_.find(key);
  if (it == images_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::array<double, 4>> AssetCatalog::color(const std::string& key) const {
  auto it = colors_.find(key);
  if (it == colors_.end()) return std::nullopt;
  return it->second;
}

std::optional<Bytes> AssetCatalog::data(const std::string& key) const {
  auto it = data_.find(key);
  if (it == data_.end()) return std::nullopt;
  std::ifstream in(it->second, std::ios::binary);
  if (!in) return std::nullopt;
  // The file is read whole on every call, so edits to an indexed file show up here, but files
  // added after construction do not.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace Quellora::platform
