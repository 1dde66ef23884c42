#pragma once

#include <string>
#include <vector>

#include "chip/lds/DataGroup.h"

namespace Quellora {

// EF.COM: the LDS and Unicode versions and the list of data groups present.
class COM : public DataGroup {
 public:
  // Raises InvalidResponse when 5F01, 5F36 or 5C is missing or out of order.
  explicit COM(Bytes data);

  DataGroupId datagroupType() const override { return DataGroupId::COM; }

  const std::string& version() const { return version_; }
  const std::string& unicodeVersion() const { return unicodeVersion_; }
  // Names from DataGroupParser::dataGroupNames() in list order ("Common" and
  // "SecurityData" for 60 and 77); unknown tag bytes are skipped.
  const std::vector<std::string>& dataGroupsPresent() const { return dataGroupsPresent_; }

 protected:
  void parse(const Bytes& data) override;

 private:
  std::string version_ = "Unknown";
  std::string unicodeVersion_ = "Unknown";
  std::vector<std::string> dataGroupsPresent_;
};

}  // namespace Quellora
