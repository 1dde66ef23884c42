/*
 * Stores and loads pictures as files under the documents folder, reaching every file through
 * descriptors opened one folder at a time rather than through a full path. A key, or a file URL,
 * is first turned into a path relative to the documents folder (documentFile, or filePath followed
 * by insideDocuments). Then folderOf opens that path's parent without following links, and the
 * write, read or removal works relative to the parent's descriptor. Helpers raise failures as
 * Refused, and the public functions catch them and either log them or drop them. The documents
 * folder is fetched again from the platform services at each step.
 */
#include "sdk/URLImageFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/Services.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/FileLocations.h"
#include "platform/foundation/RegularFile.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/imaging/ImageCodec.h"
#include "quellora/LogManager.h"

namespace Quellora {

namespace fs = std::filesystem;
using platform::FileDescriptor;
using platform::URL;
using platform::imaging::Image;
using platform::imaging::ImageCodec;

namespace {

// The byte cap that readPicture hands to readRegularFile for one picture file.
constexpr size_t maxPictureFileBytes = 20'000'000;

// Carries a reason from the helpers up to the public functions. It does not derive from
// std::exception, so only an explicit catch of Refused stops it.
struct Refused {
  std::string description;
};

// None when the kit has no folder for its data, or refuses the documents folder there (a link).
std::optional<fs::path> documentsFolder() {
  // lexically_normal gives a stable form for the lexically_relative comparison in insideDocuments.
  // Any exception from the services counts as having no folder.
  try {
    return platform::Services::current().files()->documents().lexically_normal();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// `file` as a path inside the documents folder, when it stays inside it.
std::optional<fs::path> insideDocuments(const fs::path& file) {
  const auto documents = documentsFolder();
  // A NUL would cut the path short once it reaches the C file calls, so such paths are refused
  // outright.
  if (!documents || file.native().find('\0') != std::string::npos) return std::nullopt;
  const fs::path inside = file.lexically_normal().lexically_relative(*documents);
  // A result starting with ".." lies outside the folder, and an empty or "." result is the folder
  // itself. Example: with documents at /d, /d/a/b.png gives a/b.png, but /d/../x normalises to /x,
  // gives ../x, and is refused.
  if (inside.empty() || *inside.begin() == ".." || *inside.begin() == "." || !inside.has_filename()) {
    return std::nullopt;
  }
  return inside;
}

// documents/key.extension, inside the documents folder.
std::optional<fs::path> documentFile(const std::string& key, const char* extension) {
  // The extension is appended to the key text, so the key "pics/cat" names pics/cat.png in a
  // subfolder.
  const fs::path relative(key + extension);
  const auto documents = documentsFolder();
  // Joining an absolute path with / would replace the documents path, so a key with a root is
  // refused before the join.
  if (relative.has_root_path() || !documents) return std::nullopt;
  return insideDocuments(*documents / relative);
}

// The folder holding documents/`inside`, opened one folder at a time without
// following a link, so that nothing planted in the documents folder leads out of it.
std::optional<FileDescriptor> folderOf(const fs::path& inside) {
  const auto documents = documentsFolder();
  if (!documents) return std::nullopt;
  FileDescriptor folder(::open(documents->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return std::nullopt;
  // Opens each component of the parent path relative to the previous descriptor. O_NOFOLLOW makes
  // any symbolic link component fail, and each new descriptor replaces the one held before.
  for (const auto& part : inside.parent_path()) {
    FileDescriptor next(::openat(folder.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.get() < 0) return std::nullopt;
    folder = std::move(next);
  }
  return folder;
}

// These are the unreserved URI characters plus "/", which stays literal so the path keeps its
// separators.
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

// Accepts only file URLs with no host or with localhost, then percent-decodes the path. A "%" that
// is not followed by two hex digits is kept as it is.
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
  // A decoded %00 would put a NUL into the path, so it is refused here as well.
  if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
  return fs::path(path);
}

// Writes documents/`inside` as a regular file, never through a link (a file
// with a second hard link, which may lie outside, is not written either).
void writeFile(const fs::path& inside, const Bytes& bytes) {
  const std::string name = inside.string();
  const auto folder = folderOf(inside);
  if (!folder) throw Refused{"the folder of " + name + " could not be opened"};
  // O_NOFOLLOW refuses a link as the final name, O_NONBLOCK keeps a FIFO at that name from
  // blocking the open, and 0644 applies only to a newly created file.
  FileDescriptor file(::openat(folder->get(), inside.filename().c_str(),
                           O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
  struct stat status {};
  // Truncation comes only after fstat has shown a regular file with a single link, so nothing else
  // is cut short.
  if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1 ||
      ::ftruncate(file.get(), 0) != 0) {
    throw Refused{"the file " + name + " could not be opened for writing"};
  }
  size_t written = 0;
  // write may take fewer bytes than asked, so the loop resumes where it stopped and retries on
  // EINTR. A zero-byte write counts as failure, which keeps the loop from spinning.
  while (written < bytes.size()) {
    const ssize_t n = ::write(file.get(), bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw Refused{"the file " + name + " could not be written"};
    written += static_cast<size_t>(n);
  }
}

// The picture in documents/`inside`, read only from a regular file within the cap.
std::optional<Image> readPicture(const fs::path& inside) {
  const auto folder = folderOf(inside);
  if (!folder) return std::nullopt;
  // Any result other than the byte alternative yields absent. Decoding is limited by ImageCodec's
  // cameraFrameBudget.
  const auto bytes = platform::readRegularFile(inside.filename().string(), maxPictureFileBytes, folder->get(), O_NOFOLLOW);
  if (!std::holds_alternative<Bytes>(bytes)) return std::nullopt;
  return ImageCodec::decode(std::get<Bytes>(bytes), ImageCodec::cameraFrameBudget);
}

// Removes documents/`inside` when it is a file or a link (never what a link leads to).
void removeFile(const fs::path& inside) {
  // With flag 0, unlinkat removes a file entry, or a link itself, but not a folder. Failures are
  // ignored.
  if (const auto folder = folderOf(inside)) ::unlinkat(folder->get(), inside.filename().c_str(), 0);
}

}  // namespace

// Encoding happens before any path check, and a failed encode returns without logging.
void saveImage(const URL&, const std::string& key, const Image& image) {
  const auto png = ImageCodec::encodePNG(image);
  if (!png) return;
  try {
    const auto documents = documentsFolder();
    if (!documents) throw Refused{"there is no documents folder"};
    const auto file = documentFile(key, ".png");
    if (!file) throw Refused{"the key \"" + key + "\" names a file outside the documents folder"};
    writeFile(*file, *png);
    // Reached only after writeFile has returned without throwing. The stored text is the absolute
    // path encoded as a file URL.
    platform::Services::current().userDefaults()->set(key, fileURLText(*documents / *file));
  } catch (const Refused& refused) {
    logDebug("Unable to Write Data to Disk (" + refused.description + ")", "URLExtension");
  }
}

std::optional<Image> loadImage(const URL&, const std::string& key) {
  const auto file = documentFile(key, ".png");
  return file ? readPicture(*file) : std::nullopt;
}

// image is assigned on every path, so a failed load clears whatever the caller held.
void loadImage(const URL& receiver, std::optional<Image>& image) {
  const auto path = filePath(receiver);
  const auto file = path ? insideDocuments(*path) : std::nullopt;
  image = file ? readPicture(*file) : std::nullopt;
}

void saveImage(const URL& receiver, const std::string& key, const std::optional<Image>& image) {
  // Without a picture, the key plays no part: the receiver's URL picks the file, which must also
  // resolve to a path inside the documents folder.
  if (!image) {
    const auto path = filePath(receiver);
    if (const auto file = path ? insideDocuments(*path) : std::nullopt) removeFile(*file);
    return;
  }
  const auto jpeg = ImageCodec::encodeJPEG(*image, 1.0);
  const auto file = documentFile(key, ".jpg");
  // A failed encode and a refused key both return silently. Unlike the PNG overload, this writes
  // no defaults entry and logs nothing.
  if (!jpeg || !file) return;
  try {
    writeFile(*file, *jpeg);
  } catch (const Refused&) {
  }
}

}  // namespace Quellora
