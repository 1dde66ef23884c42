#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/AssetCatalog.h"

namespace Quellora::platform {

// A resource folder: the kit's own resources or the host's. Its information
// dictionary (version keys and the like) is the JSON object in "Info.json".
class Bundle {
 public:
  explicit Bundle(std::filesystem::path root);
  Bundle(std::filesystem::path root, nlohmann::json infoDictionary);

  const std::filesystem::path& bundlePath() const { return root_; }
  // The file `name`.`type` (or `name` when type is empty) in the folder or in
  // `subdirectory`; absent when there is no such regular file.
  std::optional<std::filesystem::path> pathForResource(const std::string& name, const std::string& type,
                                                       const std::string& subdirectory = "") const;
  const nlohmann::json& infoDictionary() const { return info_; }
  // The info value when it is a string.
  std::optional<std::string> infoString(const std::string& key) const;

  // The text for `key` in `<language>.lproj/<table>.strings`, else in the
  // development language's "en.lproj", else in a top-level `<table>.strings`;
  // the key itself when none has it. An empty language means the current one.
  // Table and language are plain names: one with '/', '\\', NUL or a leading
  // dot finds nothing.
  std::string localizedString(const std::string& key, const std::string& table = "Localizable",
                              const std::string& language = "") const;
  // The text for `key` in that order, if any table has it.
  std::optional<std::string> findLocalizedString(const std::string& key, const std::string& table = "Localizable",
                                                 const std::string& language = "") const;
  // The images, colour sets and data sets by opaque key (indexed on first use).
  const AssetCatalog& assets() const;

 private:
  using Table = std::map<std::string, std::string>;
  std::shared_ptr<const Table> table(const std::filesystem::path& file) const;

  std::filesystem::path root_;
  nlohmann::json info_;
  struct TableCache {
    std::mutex mutex;
    std::map<std::filesystem::path, std::shared_ptr<const Table>> tables;
  };
  std::shared_ptr<TableCache> tables_ = std::make_shared<TableCache>();
  struct AssetCache {
    std::once_flag once;
    std::unique_ptr<AssetCatalog> catalog;
  };
  std::shared_ptr<AssetCache> assets_ = std::make_shared<AssetCache>();
};

}  // namespace Quellora::platform
