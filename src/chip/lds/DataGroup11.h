/*
 * Declares the DG11 decoder. The constructor runs parse, which fills twelve optional text fields
 * from tagged elements. Each getter returns its optional as stored, so an empty value means the
 * tag was absent or its text was not UTF-8.
 */
#pragma once

#include <optional>
#include <string>

#include "chip/lds/DataGroup.h"

namespace Quellora {

// DG11: additional personal details. Text that is not UTF-8 leaves a field absent.
class DataGroup11 : public DataGroup {
 public:
  // Raises InvalidResponse when the tag list 5C is not first, TagNotValid
  // when nothing follows it.
  explicit DataGroup11(Bytes data);

  DataGroupId datagroupType() const override { return DataGroupId::DG11; }

  // Element 5F0E.
  const std::optional<std::string>& fullName() const { return fullName_; }
  // Element 5F10.
  const std::optional<std::string>& personalNumber() const { return personalNumber_; }
  // Element 5F2B, kept as the text found, with no date conversion.
  const std::optional<std::string>& dateOfBirth() const { return dateOfBirth_; }
  // Element 5F11.
  const std::optional<std::string>& placeOfBirth() const { return placeOfBirth_; }
  // Element 5F42.
  const std::optional<std::string>& address() const { return address_; }
  const std::optional<std::string>& telephone() const { return telephone_; }
  const std::optional<std::string>& profession() const { return profession_; }
  const std::optional<std::string>& title() const { return title_; }
  const std::optional<std::string>& personalSummary() const { return personalSummary_; }
  const std::optional<std::string>& proofOfCitizenship() const { return proofOfCitizenship_; }
  // Element 5F17.
  const std::optional<std::string>& tdNumbers() const { return tdNumbers_; }
  // Element 5F18.
  const std::optional<std::string>& custodyInfo() const { return custodyInfo_; }

 protected:
  void parse(const Bytes& data) override;

 private:
  // Returns the member for a handled tag, or null for any other tag. The pointer refers into this
  // object.
  std::optional<std::string>* fieldFor(int64_t tag);

  // Every field starts empty and is set only by parse.
  std::optional<std::string> fullName_;
  std::optional<std::string> personalNumber_;
  std::optional<std::string> dateOfBirth_;
  std::optional<std::string> placeOfBirth_;
  std::optional<std::string> address_;
  std::optional<std::string> telephone_;
  std::optional<std::string> profession_;
  std::optional<std::string> title_;
  std::optional<std::string> personalSummary_;
  std::optional<std::string> proofOfCitizenship_;
  std::optional<std::string> tdNumbers_;
  std::optional<std::string> custodyInfo_;
};

}  // namespace Quellora
