/*
 * Wraps a resource folder: its Info.json dictionary is read at construction, while string tables
 * and the asset catalog are loaded lazily and cached. findLocalizedString walks a fixed fallback
 * order of .strings files through table(), which parses each path at most once, and
 * localizedString falls back to the key. Both caches sit behind shared pointers, so copies of a
 * Bundle share them.
 */
#include "platform/foundation/Bundle.h"

#include <fstream>

#include "quellora/platform/foundation/Locale.h"
#include "platform/foundation/StringsTable.h"
#include "platform/log/OSLog.h"

namespace Quellora::platform {

namespace fs = std::filesystem;

namespace {
nlohmann::json readInfo(const fs::path& root) {
  std::ifstream in(root / "Info.json");
  // A missing file, or anything other than a JSON object, gives an empty dictionary, so lookups
  // simply find nothing.
  if (!in) return nlohmann::json::object();
  auto parsed = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
  return parsed.is_object() ? parsed : nlohmann::json::object();
}

// A resource name names a file in the folder, never a path out of it.
bool isPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// A table or language name is an opaque key, never a path.
bool isOpaqueKey(const std::string& name) {
  return !name.empty() && name.front() != '.' && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}
}  // namespace

Bundle::Bundle(fs::path root) : root_(std::move(root)), info_(readInfo(root_)) {}

Bundle::Bundle(fs::path root, nlohmann::json infoDictionary)
    : root_(std::move(root)), info_(std::move(infoDictionary)) {}

std::optional<fs::path> Bundle::pathForResource(const std::string& name, const std::string& type,
                                                const std::string& subdirectory) const {
  // The name and type are checked as one file name: "Info" and "json" give "Info.json", while
  // "../x" is rejected for its slash.
  const std::string file = type.empty() ? name : name + "." + type;
  if (!isPlainName(file)) return std::nullopt;
  fs::path folder = root_;
  if (!subdirectory.empty()) {
    // The subdirectory must itself be a plain name, so only one level below the root is reachable.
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

std::shared_ptr<const Bundle::Table> Bundle::table(const fs::path& file) const {
  // The lock is held while the file is read, so two threads asking for the same table parse it
  // only once.
  std::lock_guard lock(tables_->mutex);
  auto& slot = tables_->tables[file];
  if (slot) return slot;
  std::error_code error;
  if (!fs::exists(file, error)) {
    // A missing file is cached as an empty table, so later lookups do not touch the disk again.
    slot = std::make_shared<const Table>();
    return slot;
  }
  StringsTable read = StringsTable::read(file);
  if (!read.error.empty()) {
    static const OSLog log("com.quellora.platform", "bundle");
    log.log(OSLogType::error, file.filename().string() + ": " + read.error);
  }
  // Whatever entries the read returned are cached even when it reported an error, and the error is
  // logged only on this first read.
  slot = std::make_shared<const Table>(std::move(read.entries));
  return slot;
}

std::optional<std::string> Bundle::findLocalizedString(const std::string& key, const std::string& tableName,
                                                       const std::string& language) const {
  const std::string lang = language.empty() ? currentLanguageCode() : language;
  if (!isOpaqueKey(tableName) || !isOpaqueKey(lang)) return std::nullopt;
  const std::string file = tableName + ".strings";
  // For "fr" the order is fr.lproj/Localizable.strings, then en.lproj/Localizable.strings, then
  // Localizable.strings at the root; the first table with the key wins, even when its value is
  // empty.
  for (const fs::path& path : {root_ / (lang + ".lproj") / file, root_ / "en.lproj" / file, root_ / file}) {
    auto entries = table(path);
    if (auto it = entries->find(key); it != entries->end()) return it->second;
  }
  return std::nullopt;
}

const AssetCatalog& Bundle::assets() const {
  // call_once builds the catalog on the first call only; later calls and other threads get the
  // same instance.
  std::call_once(assets_->once, [this] { assets_->catalog = std::make_unique<AssetCatalog>(root_); });
  return *assets_->catalog;
}

std::string Bundle::localizedString(const std::string& key, const std::string& tableName,
                                    const std::string& language) const {
  return findLocalizedString(key, tableName, language).value_or(key);
}

}  // namespace Quellora::platform
