/*
 * Names each PACE mapping type in words; CAM, and any other value, gets the Chip Authentication
 * Mapping text.
 */
#include "chip/lds/PACEMappingType.h"

namespace Quellora {

std::string description(PACEMappingType type) {
  switch (type) {
    case PACEMappingType::GM: return "Generic Mapping";
    case PACEMappingType::IM: return "Integrated Mapping";
    case PACEMappingType::CAM: break;
  }
  return "Chip Authentication Mapping";
}

}  // namespace Quellora
