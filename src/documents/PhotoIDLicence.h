#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace Quellora {

// The licence fields of a state ID as its PDF417 barcode gives them; each is
// absent when the barcode lacks its element. Values are kept as read
// (trailing spaces and carriage returns included).
struct PhotoIDLicence {
  using TimePoint = std::chrono::system_clock::time_point;

  std::optional<std::string> driversLicenseNumber;
  std::optional<std::string> firstName;
  std::optional<std::string> middleName;
  std::optional<std::string> lastName;
  std::optional<std::string> streetAddress;
  std::optional<std::string> cityAddress;
  std::optional<std::string> stateAddress;
  std::optional<std::string> addressCountry;
  std::optional<std::string> zipCode;
  std::optional<TimePoint> dateOfBirth;
  std::optional<TimePoint> dateOfIssue;
  std::optional<TimePoint> dateOfExpiration;
  std::optional<std::string> cls;
  std::optional<std::string> gender;
  std::optional<std::string> eyeColor;
  std::optional<std::string> hairColor;
  std::optional<std::string> heightInInches;
  std::optional<std::string> weight;
  std::optional<std::string> drivingRestrictions;
  std::optional<std::string> documentDiscriminator;
  std::optional<bool> isRealIDCompliant;
  std::optional<std::string> restrictionsCode;
  std::optional<bool> hazMatEndorsement;
  std::optional<std::string> cardRevisionID;
  std::optional<TimePoint> documentIssueDate;
  std::optional<std::string> weightRangeCode;

  bool operator==(const PhotoIDLicence&) const = default;
};

}  // namespace Quellora
