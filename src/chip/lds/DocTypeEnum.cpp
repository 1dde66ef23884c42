/*
 * Converts DocTypeEnum to and from text. fromRawValue tries each enumerator through rawValue, so
 * the two directions cannot disagree.
 */
#include "chip/lds/DocTypeEnum.h"

namespace Quellora {

std::string rawValue(DocTypeEnum type) {
  switch (type) {
    case DocTypeEnum::TD1: return "TD1";
    case DocTypeEnum::TD2: return "TD2";
    case DocTypeEnum::OTHER: break;
  }
  // Also reached by a value that matches no case label.
  return "OTHER";
}

std::string desc(DocTypeEnum type) { return rawValue(type); }

template <>
std::optional<DocTypeEnum> fromRawValue<DocTypeEnum>(std::string_view raw) {
  for (DocTypeEnum type : {DocTypeEnum::TD1, DocTypeEnum::TD2, DocTypeEnum::OTHER}) {
    if (rawValue(type) == raw) return type;
  }
  return std::nullopt;
}

}  // namespace Quellora
