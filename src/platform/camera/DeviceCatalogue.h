#pragma once

#include <filesystem>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/camera/DeviceDescription.h"

namespace Quellora::platform::camera {

// The simulated devices, read from a JSON catalogue. Loading checks every
// field and throws CatalogueError naming the first one that is missing or wrong.
class DeviceCatalogue {
 public:
  static DeviceCatalogue fromJson(const nlohmann::json& json);
  static DeviceCatalogue load(const std::filesystem::path& file);

  const std::vector<DeviceDescription>& devices() const { return devices_; }

 private:
  std::vector<DeviceDescription> devices_;
};

}  // namespace Quellora::platform::camera
