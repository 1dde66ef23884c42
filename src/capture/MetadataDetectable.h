#pragma once

#include <string>
#include <vector>

#include "platform/camera/CameraTypes.h"

namespace Quellora {

// The metadata kinds the camera reports: PDF417 codes and faces.
using MetadataObjectType = platform::camera::MetadataObjectType;

// "[org.iso.PDF417, face]", as log lines show lists of kinds.
std::string describe(const std::vector<MetadataObjectType>& types);

// What the camera engine asks of the document it captures.
class MetadataDetectable {
 public:
  virtual ~MetadataDetectable() = default;
  // The kinds the camera should report for this document now.
  virtual std::vector<MetadataObjectType> desiredMetadataObjectTypes() const = 0;
};

}  // namespace Quellora
