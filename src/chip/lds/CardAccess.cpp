/*
 * Decodes the EF.CardAccess bytes once, in the constructor, into SecurityInfos. paceInfo scans the
 * decoded list for the first entry whose dynamic type is PACEInfo.
 */
#include "chip/lds/CardAccess.h"

namespace Quellora {

CardAccess::CardAccess(const Bytes& data) : decoded_(SecurityInfos::decode(data)) {}

std::shared_ptr<PACEInfo> CardAccess::paceInfo() const {
  for (const auto& info : decoded_.infos) {
    if (auto pace = std::dynamic_pointer_cast<PACEInfo>(info)) return pace;
  }
  return nullptr;
}

}  // namespace Quellora
