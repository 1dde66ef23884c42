/*
 * Parses the whole input as one DER element and passes each top-level child to
 * SecurityInfo::getInstance, keeping the recognised infos in order and dropping the rest.
 */
#include "chip/lds/SecurityInfos.h"

#include "chip/lds/SimpleASN1DumpParser.h"

namespace Quellora {

SecurityInfos SecurityInfos::decode(ByteView input) {
  SecurityInfos decoded;
  decoded.asn1 = SimpleASN1DumpParser().parse(input);
  for (int64_t i = 0; i < decoded.asn1->getNumberOfChildren(); ++i) {
    if (auto info = SecurityInfo::getInstance(*decoded.asn1->getChild(i), input)) decoded.infos.push_back(info);
  }
  return decoded;
}

}  // namespace Quellora
