/*
 * Decodes DG11. The 5C tag list is read and discarded. Each following tag/value pair is routed by
 * fieldFor to its optional member and decoded as UTF-8. Unknown tags are skipped, and a repeated
 * tag overwrites the earlier value.
 */
#include "chip/lds/DataGroup11.h"

#include "sdk/Utf8.h"

namespace Quellora {

DataGroup11::DataGroup11(Bytes data) : DataGroup(std::move(data)) { parse(this->data()); }

std::optional<std::string>* DataGroup11::fieldFor(int64_t tag) {
  switch (tag) {
    case 0x5F0E: return &fullName_;
    case 0x5F10: return &personalNumber_;
    case 0x5F2B: return &dateOfBirth_;
    case 0x5F11: return &placeOfBirth_;
    case 0x5F42: return &address_;
    case 0x5F12: return &telephone_;
    case 0x5F13: return &profession_;
    case 0x5F14: return &title_;
    case 0x5F15: return &personalSummary_;
    case 0x5F16: return &proofOfCitizenship_;
    case 0x5F17: return &tdNumbers_;
    case 0x5F18: return &custodyInfo_;
    default: return nullptr;
  }
}

void DataGroup11::parse(const Bytes&) {
  verifyTag(getNextTag(), 0x5C);
  getNextValue();
  // The do-while reads at least one element, so a file ending right after 5C raises TagNotValid.
  do {
    int64_t tag = getNextTag();
    Bytes value = getNextValue();
    if (auto* field = fieldFor(tag)) *field = Utf8::text(value);
  } while (pos() < data().size());
}

}  // namespace Quellora
