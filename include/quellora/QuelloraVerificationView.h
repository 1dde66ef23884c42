#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "quellora/Export.h"
#include "quellora/VerificationResult.h"

namespace Quellora::platform::ui {
class Ctx;
class View;
}  // namespace Quellora::platform::ui

namespace Quellora {

// The public verification screen: runs one verification from the steps list
// through the captures and the service call to the result, and ends it for the
// host with one onCompletion(result) or onCancel(). It never dismisses itself.
class QUELLORA_API QuelloraVerificationView {
 public:
  enum class QuelloraEnvironment { development, staging, production, sandbox, qa };

  // The kind of identity document, with its integer raw value.
  class DocumentType {
   public:
    enum Value : int { photoID = 1, passport = 2 };

    constexpr DocumentType(Value value) : value_(value) {}  // NOLINT: used like the enumeration itself

    static constexpr std::optional<DocumentType> fromRawValue(int64_t raw) {
      if (raw == photoID) return DocumentType(photoID);
      if (raw == passport) return DocumentType(passport);
      return std::nullopt;
    }
    static constexpr std::array<Value, 2> allCases() { return {photoID, passport}; }

    constexpr Value value() const { return value_; }
    constexpr int rawValue() const { return value_; }
    constexpr std::string_view displayName() const { return value_ == photoID ? "Photo ID" : "Passport"; }

    friend constexpr bool operator==(DocumentType, DocumentType) = default;

   private:
    Value value_;
  };

  // What the host passes to the verification screen; set only by the initialiser.
  struct Configuration {
    Configuration(int64_t clientIdValue, std::optional<int64_t> clientGroupIdValue, QuelloraEnvironment environmentValue,
                  std::optional<DocumentType> preferredDocumentTypeValue, bool isDeveloperModeValue = false)
        : clientId(clientIdValue),
          clientGroupId(clientGroupIdValue),
          environment(environmentValue),
          preferredDocumentType(preferredDocumentTypeValue),
          isDeveloperMode(isDeveloperModeValue) {}

    const int64_t clientId;
    const std::optional<int64_t> clientGroupId;
    const QuelloraEnvironment environment;
    const std::optional<DocumentType> preferredDocumentType;
    const bool isDeveloperMode;

    friend bool operator==(const Configuration&, const Configuration&) = default;
  };

  // `cancel` may be empty: the cancel paths then only reset the chip scan state.
  QuelloraVerificationView(Configuration configurationValue, std::function<void(const VerificationResult&)> completion,
                           std::function<void()> cancel)
      : configuration(std::move(configurationValue)), onCompletion(std::move(completion)), onCancel(std::move(cancel)) {}

  Configuration configuration;
  std::function<void(const VerificationResult&)> onCompletion;
  std::function<void()> onCancel;

  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

}  // namespace Quellora

template <>
struct std::hash<Quellora::QuelloraVerificationView::DocumentType> {
  size_t operator()(Quellora::QuelloraVerificationView::DocumentType type) const noexcept {
    return std::hash<int>()(type.rawValue());
  }
};
