#pragma once

#include <map>
#include <cstdint>
#include <string>
#include <vector>

#include "chip/lds/DataGroup.h"
#include "chip/lds/DocTypeEnum.h"

namespace Quellora {

// DG1: the machine-readable zone, split into its fields by element tag
// ("5A" document number, "5F57" date of birth, ...; "5F1F" the whole MRZ).
class DataGroup1 : public DataGroup {
 public:
  // Raises InvalidResponse when the first element is not 5F1F, and
  // InvalidDataPassed when the MRZ is shorter than its format.
  explicit DataGroup1(Bytes data);

  DataGroupId datagroupType() const override { return DataGroupId::DG1; }

  const std::map<std::string, std::string>& elements() const { return elements_; }

  // 90 characters: TD1; 72: TD2; any other length: OTHER (TD3).
  static DocTypeEnum getMRZType(size_t length);

 protected:
  void parse(const Bytes& data) override;

 private:
  // One element: characters [from, to) of the MRZ under its tag key.
  struct MrzField {
    std::string key;
    size_t from;
    size_t to;
  };
  static constexpr size_t kToEnd = SIZE_MAX;

  void storeAll(const std::vector<MrzField>& fields, const Bytes& mrz);
  void parseTd1(const Bytes& mrz);
  void parseTd2(const Bytes& mrz);
  void parseOther(const Bytes& mrz);
  void store(const std::string& key, const Bytes& mrz, size_t from, size_t to);

  std::map<std::string, std::string> elements_;
};

}  // namespace Quellora
