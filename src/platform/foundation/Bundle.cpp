#include "platform/foundation/Bundle.h"

#include <fstream>

namespace Quellora::platform {

namespace fs = std::filesystem;

namespace {
nlohmann::json readInfo(const fs::path& root) {
  std::ifstream in(root / "Info.json");
  if (!in) return nlohmann::json::object();
  auto parsed = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
  return parsed.is_object() ? parsed : nlohmann::json::object();
}

// A resource name names a file in the folder, never a path out of it.
bool isPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}
}  // namespace

Bundle::Bundle(fs::path root) : root_(std::move(root)), info_(readInfo(root_)) {}

Bundle::Bundle(fs::path root, nlohmann::json infoDictionary)
    : root_(std::move(root)), info_(std::move(infoDictionary)) {}

std::optional<fs::path> Bundle::pathForResource(const std::string& name, const std::string& type,
                                                const std::string& subdirectory) const {
  const std::string file = type.empty() ? name : name + "." + type;
  if (!isPlainName(file)) return std::nullopt;
  fs::path folder = root_;
  if (!subdirectory.empty()) {
    if (!isPlainName(subdirectory)) return std::nullopt;
    folder /= subdirectory;
  }
  fs::path path = folder / file;
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return std::nullopt;
  return path;
}

std::optional<std::string> Bundle::infoString(const std::string& key) const {
  auto it = info_.find(key);
  if (it == info_.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace Quellora::platform
