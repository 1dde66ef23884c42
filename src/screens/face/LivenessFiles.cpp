#include "screens/face/LivenessFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/Services.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/FileLocations.h"
#include "quellora/LogManager.h"
#include "sdk/FloatText.h"

namespace Quellora {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view kSource = "LivenessView";

void debug(const std::string& message) { logDebug(escapeControlCharacters(message), kSource); }

std::string runName() {
  std::random_device random;
  std::uniform_int_distribution<unsigned long long> digits;
  char name[32];
  std::snprintf(name, sizeof name, "run-%016llx", digits(random));
  return name;
}

// Mode 0600, never through a link. No sync: the files live only for this run,
// and a sync per mesh would hold the completing update for tens of milliseconds.
std::optional<std::string> writePrivateFile(const fs::path& file, std::string_view contents) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::strerror(errno);
  std::optional<std::string> failure;
  if (::fchmod(fd, 0600) != 0 || ::write(fd, contents.data(), contents.size()) != static_cast<ssize_t>(contents.size()))
    failure = std::strerror(errno);
  if (::close(fd) != 0 && !failure) failure = std::strerror(errno);
  return failure;
}

std::string describe(float v) { return FloatText::describe(v); }

// The folder `folder` opened for reading, never through a link: a link fails with ELOOP (open says ENOTDIR,
// as the link itself is no folder).
platform::FileDescriptor openFolder(const fs::path& folder) {
  platform::FileDescriptor opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat link {};
  if (opened.get() < 0 && errno == ENOTDIR && ::lstat(folder.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    errno = ELOOP;
  }
  return opened;
}
}  // namespace

std::string escapeControlCharacters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (u < 0x20 || u == 0x7f) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", u);
      out += buffer;
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::string> faceMeshJSON(const platform::ar::FaceGeometry& geometry) {
  for (const auto& v : geometry.vertices)
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return std::nullopt;
  for (const auto& t : geometry.textureCoordinates)
    if (!std::isfinite(t.x) || !std::isfinite(t.y)) return std::nullopt;
  std::string out = "{\n  \"textureCoordinates\" : [";
  auto list = [&out](size_t count, auto item) {
    for (size_t i = 0; i < count; ++i) {
      out += i ? ",\n    " : "\n    ";
      item(i);
    }
    out += count ? "\n  ]" : "\n\n  ]";
  };
  list(geometry.textureCoordinates.size(), [&](size_t i) {
    const auto& t = geometry.textureCoordinates[i];
    out += "[\n      " + describe(t.x) + ",\n      " + describe(t.y) + "\n    ]";
  });
  out += ",\n  \"triangleIndices\" : [";
  list(geometry.triangleIndices.size(), [&](size_t i) { out += std::to_string(geometry.triangleIndices[i]); });
  out += ",\n  \"vertices\" : [";
  list(geometry.vertices.size(), [&](size_t i) {
    const auto& v = geometry.vertices[i];
    out += "[\n      " + describe(v.x) + ",\n      " + describe(v.y) + ",\n      " + describe(v.z) + "\n    ]";
  });
  out += "\n}";
  return out;
}

LivenessFiles::LivenessFiles(fs::path logFile, fs::path meshRoot)
    : logFile_(std::move(logFile)), meshRoot_(std::move(meshRoot)), runFolder_(meshRoot_ / runName()) {}

LivenessFiles LivenessFiles::inDataHome() {
  // Named only: the writes make the folders, so one the kit refuses (a link) costs the files, not the screen.
  const fs::path home = platform::Services::current().files()->home();
  return LivenessFiles(home / "Documents" / "ARLog.txt", home / "LivenessMeshes");
}

void LivenessFiles::appendLogLine(std::string_view line) const {
  int fd = -1;
  try {
    platform::createPrivateFolder(logFile_.parent_path());
    fd = ::open(logFile_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  } catch (const fs::filesystem_error&) {
    // A folder not made or refused: said below like a file that does not open.
  }
  if (fd < 0) {
    debug("Unable to open file");
    return;
  }
  const std::string text = escapeControlCharacters(line) + "\n";
  if (::write(fd, text.data(), text.size()) < 0) debug("write failure");
  ::close(fd);
}

void LivenessFiles::clearLogFile() const {
  // Only looks: the folder is not made here. A link in its place is refused, as the writes refuse it: what it
  // leads to is not ours. The file is looked up and removed in the folder opened, whatever replaces it meanwhile.
  const std::string name = logFile_.filename().string();
  const platform::FileDescriptor folder = openFolder(logFile_.parent_path());
  struct stat file {};
  const bool found = folder.get() >= 0 && ::fstatat(folder.get(), name.c_str(), &file, AT_SYMLINK_NOFOLLOW) == 0;
  if (!found && (errno == ENOENT || errno == ENOTDIR)) {
    debug("No log file found to clear");
  } else if (found && ::unlinkat(folder.get(), name.c_str(), 0) == 0) {
    debug("Successfully cleared log file");
  } else {
    debug("Failed to clear existing log file: " + std::string(std::strerror(errno)));  // a link: ELOOP
  }
}

std::optional<std::string> LivenessFiles::writeMeshes(const std::vector<ScannedMesh>& meshes) const {
  std::optional<std::string> folderFailure;  // each mesh says it, as a failed write would
  try {
    platform::createPrivateFolder(meshRoot_);
    platform::createPrivateFolder(runFolder_);
  } catch (const fs::filesystem_error& error) {
    folderFailure = error.code().message();
  }
  std::optional<std::string> last;
  for (const ScannedMesh& mesh : meshes) {
    const fs::path file = runFolder_ / ("face" + std::to_string(mesh.segment) + ".obj");
    auto encoded = faceMeshJSON(mesh.faceMesh ? *mesh.faceMesh : platform::ar::FaceGeometry{});
    if (!encoded) {
      debug("Failed to serialize face data to JSON");
      break;
    }
    std::string json = std::move(*encoded);
    if (const auto failure = folderFailure ? folderFailure : writePrivateFile(file, json)) {
      debug("Failed to write face data to file: " + *failure);
      debug("Face data file not written: " + file.string());
    } else
      debug("Successfully wrote face data to file: file://" + file.string());
    last = std::move(json);
  }
  return last;
}

void LivenessFiles::removeRunFolder() const {
  std::error_code error;
  fs::remove_all(runFolder_, error);
}

void LivenessFiles::removeLeftovers() const {
  std::error_code error;
  fs::remove_all(meshRoot_, error);
}

}  // namespace Quellora
