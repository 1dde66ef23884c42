/*
 * Decodes DG1. parse checks for the 5F1F element and picks a layout by MRZ length: 90 is TD1, 72
 * is TD2, and anything else uses the 88-character TD3 table. It copies character ranges into
 * elements_ under element-tag keys, then stores the whole MRZ under "5F1F". store skips any range
 * that is not UTF-8, so a missing key means unreadable text, not an error.
 */
#include "chip/lds/DataGroup1.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "chip/base/ZUDIvevaravIrarazError.h"
#include "sdk/Utf8.h"

namespace Quellora {

namespace {

// The TD3 table reads characters up to position 88.
constexpr size_t kTd3Length = 88;

// Characters [from, to) as text; none when they are not UTF-8.
std::optional<std::string> text(const Bytes& mrz, size_t from, size_t to) {
  // The caller must keep from <= to <= mrz.size(); storeAll clamps to for that reason.
  return Utf8::text(Bytes(mrz.begin() + static_cast<std::ptrdiff_t>(from), mrz.begin() + static_cast<std::ptrdiff_t>(to)));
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
      // Other lengths below 88 are rejected before the TD3 table is used. A longer MRZ uses the
      // TD3 ranges, and its extra characters appear only under "5F1F".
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

void DataGroup1::storeAll(const std::vector<MrzField>& fields, const Bytes& mrz) {
  // Clamping turns kToEnd into the MRZ size; for example, TD1 "5B" becomes 60..90.
  for (const MrzField& field : fields) store(field.key, mrz, field.from, std::min(field.to, mrz.size()));
}

void DataGroup1::parseTd1(const Bytes& mrz) {
  static const std::vector<MrzField> fields{{"5F03", 0, 2},  {"5F28", 2, 5},   {"5B", 60, kToEnd},
                                            {"5A", 5, 14},   {"5F04", 14, 15}, {"5F2C", 45, 48},
                                            {"5F57", 30, 36}, {"5F05", 36, 37}, {"5F35", 37, 38},
                                            {"59", 38, 44},  {"5F06", 44, 45}, {"5F07", 59, 60}};
  storeAll(fields, mrz);
  // The TD1 "53" joins 15..30 and 48..59. A part that is not UTF-8 contributes an empty string
  // here instead of leaving the key out.
  elements_["53"] = text(mrz, 15, 30).value_or("") + text(mrz, 48, 59).value_or("");
}

void DataGroup1::parseTd2(const Bytes& mrz) {
  // The TD2 ranges are contiguous from 0 to 72, so every character lands in exactly one key.
  static const std::vector<MrzField> fields{{"5F03", 0, 2},   {"5F28", 2, 5},   {"5B", 5, 36},    {"5A", 36, 45},
                                            {"5F04", 45, 46}, {"5F2C", 46, 49}, {"5F57", 49, 55}, {"5F05", 55, 56},
                                            {"5F35", 56, 57}, {"59", 57, 63},   {"5F06", 63, 64}, {"53", 64, 71},
                                            {"5F07", 71, 72}};
  storeAll(fields, mrz);
}

void DataGroup1::parseOther(const Bytes& mrz) {
  // The TD3 ranges are contiguous from 0 to 88, with "5F02" at 86..87.
  static const std::vector<MrzField> fields{{"5F03", 0, 2},   {"5F28", 2, 5},   {"5B", 5, 44},    {"5A", 44, 53},
                                            {"5F04", 53, 54}, {"5F2C", 54, 57}, {"5F57", 57, 63}, {"5F05", 63, 64},
                                            {"5F35", 64, 65}, {"59", 65, 71},   {"5F06", 71, 72}, {"53", 72, 86},
                                            {"5F02", 86, 87}, {"5F07", 87, 88}};
  storeAll(fields, mrz);
}

}  // namespace Quellora
