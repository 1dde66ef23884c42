#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "chip/base/DataGroupId.h"

namespace Quellora {

// What one passport read asks for; fixed when the read starts.
struct ReadRequest {
  std::string mrzKey;
  std::vector<DataGroupId> dataGroupsToRead;  // COM and SOD when nothing was asked for
  bool readAllDatagroups = true;
  bool skipSecureElements = true;
  bool skipCA = false;
  bool skipPACE = false;
  bool useExtendedMode = false;
  std::optional<int64_t> dataAmountToReadOverride;
};

}  // namespace Quellora
