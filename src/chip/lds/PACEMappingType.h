#pragma once

#include <string>

namespace Quellora {

// PACE mappings: generic, integrated, chip authentication.
enum class PACEMappingType { GM, IM, CAM };

// "Generic Mapping", "Integrated Mapping", "Chip Authentication Mapping".
std::string description(PACEMappingType type);

}  // namespace Quellora
