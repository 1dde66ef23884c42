/*
 * Joins metadata kinds by their raw names into a bracketed, comma-separated list; an empty list
 * gives "[]".
 */
#include "capture/MetadataDetectable.h"

namespace Quellora {

std::string describe(const std::vector<MetadataObjectType>& types) {
  std::string text = "[";
  for (size_t i = 0; i < types.size(); ++i) text += (i ? ", " : "") + std::string(rawValue(types[i]));
  return text + "]";
}

}  // namespace Quellora
