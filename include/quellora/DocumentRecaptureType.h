#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "quellora/Export.h"

namespace Quellora {

// Why the verification service asks for a document to be captured again.
class QUELLORA_API DocumentRecaptureType {
 public:
  enum Value {
    passportMRZError,
    passportOCRError,
    stateIdFrontError,
    stateIdBackError,
    stateIdBarcodeError,
    imageQualityError,
    nfcTimeoutError,
    generalAPIError,
  };

  constexpr DocumentRecaptureType(Value value) : value_(value) {}  // NOLINT: used like the enumeration itself

  constexpr Value value() const { return value_; }
  std::string_view title() const;
  std::string_view message() const;
  std::string_view actionText() const;

  // The reason a service status code names (600 to 604); absent for any other code.
  static std::optional<DocumentRecaptureType> fromHttpErrorCode(int64_t code, bool isPassport);
  // The reason an error text suggests, by the words it contains (any case).
  static DocumentRecaptureType fromErrorMessage(std::string_view message, bool isPassport);

  friend constexpr bool operator==(DocumentRecaptureType, DocumentRecaptureType) = default;

 private:
  Value value_;
};

}  // namespace Quellora

template <>
struct std::hash<Quellora::DocumentRecaptureType> {
  size_t operator()(Quellora::DocumentRecaptureType type) const noexcept {
    return std::hash<int>()(static_cast<int>(type.value()));
  }
};
