#include "sdk/URLImageFiles.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/Services.h"
#include "platform/foundation/FileLocations.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/imaging/ImageCodec.h"
#include "quellora/LogManager.h"

namespace Quellora {

namespace fs = std::filesystem;
using platform::URL;
using platform::imaging::Image;
using platform::imaging::ImageCodec;

namespace {

struct Refused {
  std::string description;
};

// documents/key.extension when it stays inside the documents folder.
std::optional<fs::path> documentFile(const std::string& key, const char* extension) {
  const fs::path documents = platform::Services::current().files()->documents().lexically_normal();
  const fs::path relative(key + extension);
  if (key.find('\0') != std::string::npos || relative.has_root_path()) return std::nullopt;
  const fs::path file = (documents / relative).lexically_normal();
  const fs::path inside = file.lexically_relative(documents);
  if (inside.empty() || *inside.begin() == ".." || *inside.begin() == "." || !file.has_filename()) {
    return std::nullopt;
  }
  return file;
}

bool isUnreserved(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
}

std::string fileURLText(const fs::path& file) {
  std::string out = "file://";
  for (const unsigned char c : file.string()) {
    if (isUnreserved(c)) {
      out += char(c);
    } else {
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", c);
      out += escape;
    }
  }
  return out;
}

std::optional<fs::path> filePath(const URL& url) {
  if (url.scheme() != "file" || (!url.host().empty() && url.host() != "localhost")) return std::nullopt;
  std::string path;
  const std::string& raw = url.path();
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '%' && i + 2 < raw.size() && std::isxdigit(static_cast<unsigned char>(raw[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(raw[i + 2]))) {
      path += char(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      path += raw[i];
    }
  }
  if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
  return fs::path(path);
}

void writeFile(const fs::path& file, const Bytes& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) throw Refused{"the file " + file.string() + " could not be opened for writing"};
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out.flush()) throw Refused{"the file " + file.string() + " could not be written"};
}

std::optional<Image> readPicture(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return ImageCodec::decode(bytes);
}

}  // namespace

void saveImage(const URL&, const std::string& key, const Image& image) {
  const auto png = ImageCodec::encodePNG(image);
  if (!png) return;
  try {
    const auto file = documentFile(key, ".png");
    if (!file) throw Refused{"the key \"" + key + "\" names a file outside the documents folder"};
    writeFile(*file, *png);
    platform::Services::current().userDefaults()->set(key, fileURLText(*file));
  } catch (const Refused& refused) {
    logDebug("Unable to Write Data to Disk (" + refused.description + ")", "URLExtension");
  }
}

std::optional<Image> loadImage(const URL&, const std::string& key) {
  const auto file = documentFile(key, ".png");
  return file ? readPicture(*file) : std::nullopt;
}

void loadImage(const URL& receiver, std::optional<Image>& image) {
  const auto file = filePath(receiver);
  image = file ? readPicture(*file) : std::nullopt;
}

void saveImage(const URL& receiver, const std::string& key, const std::optional<Image>& image) {
  if (!image) {
    if (const auto file = filePath(receiver)) {
      std::error_code ignored;
      fs::remove(*file, ignored);
    }
    return;
  }
  const auto jpeg = ImageCodec::encodeJPEG(*image, 1.0);
  const auto file = documentFile(key, ".jpg");
  if (!jpeg || !file) return;
  try {
    writeFile(*file, *jpeg);
  } catch (const Refused&) {
  }
}

}  // namespace Quellora
