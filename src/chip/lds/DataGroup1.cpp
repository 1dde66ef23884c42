#include "chip/lds/DataGroup1.h"

#include <optional>
#include <string_view>

#include "chip/base/ZUDIvevaravIrarazError.h"
#include "sdk/Utf8.h"

namespace Quellora {

namespace {

constexpr size_t kTd3Length = 88;

// Characters [from, to) as text; none when they are not UTF-8.
std::optional<std::string> text(const Bytes& mrz, size_t from, size_t to) {
  std::string characters(mrz.begin() + static_cast<std::ptrdiff_t>(from), mrz.begin() + static_cast<std::ptrdiff_t>(to));
  if (!Utf8::isValid(characters)) return std::nullopt;
  return characters;
}

}  // namespace

DataGroup1::DataGroup1(Bytes data) : DataGroup(std::move(data)) { parse(this->data()); }

DocTypeEnum DataGroup1::getMRZType(size_t length) {
  if (length == 90) return DocTypeEnum::TD1;
  if (length == 72) return DocTypeEnum::TD2;
  return DocTypeEnum::OTHER;
}

void DataGroup1::parse(const Bytes&) {
  verifyTag(getNextTag(), 0x5F1F);
  Bytes mrz = getNextValue();
  switch (getMRZType(mrz.size())) {
    case DocTypeEnum::TD1: parseTd1(mrz); break;
    case DocTypeEnum::TD2: parseTd2(mrz); break;
    case DocTypeEnum::OTHER:
      if (mrz.size() < kTd3Length) {
        throw ZUDIvevaravIrarazError::InvalidDataPassed("MRZ of " + std::to_string(mrz.size()) +
                                                        " characters is shorter than a TD3 MRZ");
      }
      parseOther(mrz);
      break;
  }
  store("5F1F", mrz, 0, mrz.size());
}

void DataGroup1::store(const std::string& key, const Bytes& mrz, size_t from, size_t to) {
  if (auto value = text(mrz, from, to)) elements_[key] = *value;
}

void DataGroup1::parseTd1(const Bytes& mrz) {
  store("5F03", mrz, 0, 2);
  store("5F28", mrz, 2, 5);
  store("5B", mrz, 60, mrz.size());
  store("5A", mrz, 5, 14);
  store("5F04", mrz, 14, 15);
  store("5F2C", mrz, 45, 48);
  store("5F57", mrz, 30, 36);
  store("5F05", mrz, 36, 37);
  store("5F35", mrz, 37, 38);
  store("59", mrz, 38, 44);
  store("5F06", mrz, 44, 45);
  elements_["53"] = text(mrz, 15, 30).value_or("") + text(mrz, 48, 59).value_or("");
  store("5F07", mrz, 59, 60);
}

void DataGroup1::parseTd2(const Bytes& mrz) {
  store("5F03", mrz, 0, 2);
  store("5F28", mrz, 2, 5);
  store("5B", mrz, 5, 36);
  store("5A", mrz, 36, 45);
  store("5F04", mrz, 45, 46);
  store("5F2C", mrz, 46, 49);
  store("5F57", mrz, 49, 55);
  store("5F05", mrz, 55, 56);
  store("5F35", mrz, 56, 57);
  store("59", mrz, 57, 63);
  store("5F06", mrz, 63, 64);
  store("53", mrz, 64, 71);
  store("5F07", mrz, 71, 72);
}

void DataGroup1::parseOther(const Bytes& mrz) {
  store("5F03", mrz, 0, 2);
  store("5F28", mrz, 2, 5);
  store("5B", mrz, 5, 44);
  store("5A", mrz, 44, 53);
  store("5F04", mrz, 53, 54);
  store("5F2C", mrz, 54, 57);
  store("5F57", mrz, 57, 63);
  store("5F05", mrz, 63, 64);
  store("5F35", mrz, 64, 65);
  store("59", mrz, 65, 71);
  store("5F06", mrz, 71, 72);
  store("53", mrz, 72, 86);
  store("5F02", mrz, 86, 87);
  store("5F07", mrz, 87, 88);
}

}  // namespace Quellora
