#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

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

 private:
  std::filesystem::path root_;
  nlohmann::json info_;
};

}  // namespace Quellora::platform
