#pragma once

#include <optional>
#include <string>

#include "chip/lds/DataGroup.h"

namespace Quellora {

// DG12: additional document details. Text that is not UTF-8 leaves a field absent.
class DataGroup12 : public DataGroup {
 public:
  // Raises InvalidResponse when the tag list 5C is not first, TagNotValid
  // when nothing follows it.
  explicit DataGroup12(Bytes data);

  DataGroupId datagroupType() const override { return DataGroupId::DG12; }

  const std::optional<std::string>& issuingAuthority() const { return issuingAuthority_; }
  // Four bytes are BCD ("20190531"); any other length is text.
  const std::optional<std::string>& dateOfIssue() const { return dateOfIssue_; }
  // Never filled: the other-persons template is skipped.
  const std::optional<std::string>& otherPersonsDetails() const { return otherPersonsDetails_; }
  const std::optional<std::string>& endorsementsOrObservations() const { return endorsementsOrObservations_; }
  const std::optional<std::string>& taxOrExitRequirements() const { return taxOrExitRequirements_; }
  const std::optional<Bytes>& frontImage() const { return frontImage_; }
  const std::optional<Bytes>& rearImage() const { return rearImage_; }
  const std::optional<std::string>& personalizationTime() const { return personalizationTime_; }
  const std::optional<std::string>& personalizationDeviceSerialNr() const { return personalizationDeviceSerialNr_; }

 protected:
  void parse(const Bytes& data) override;

 private:
  void store(int64_t tag, Bytes value);

  std::optional<std::string> issuingAuthority_;
  std::optional<std::string> dateOfIssue_;
  std::optional<std::string> otherPersonsDetails_;
  std::optional<std::string> endorsementsOrObservations_;
  std::optional<std::string> taxOrExitRequirements_;
  std::optional<Bytes> frontImage_;
  std::optional<Bytes> rearImage_;
  std::optional<std::string> personalizationTime_;
  std::optional<std::string> personalizationDeviceSerialNr_;
};

}  // namespace Quellora
