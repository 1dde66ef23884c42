#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Quellora {

// The success payload of the verification service, read by hand: a branch is
// present only when its nested objects are, and a field of the wrong type reads
// as its default ("n/a" for texts, 0 for numbers). Integers are whole JSON
// numbers within 64 bits; a fraction, numeric text or null reads as 0.
struct VerificationPayload {
  enum class Kind { object, notObject, notJSON };

  struct Document {
    std::string documentStatus;
    int64_t documentScore = 0;
    int64_t faceMatchScore = 0;
    int64_t antiSpoofingFaceScore = 0;
  };
  struct Person {
    double personSearchScore = 0;
    std::string personSearchResult;
    std::string personSearchRating;
  };
  struct Information {
    int64_t riskInformationScore = 0;
    std::string riskInformationResult;
    std::string riskInformationRating;
  };

  Kind kind = Kind::notJSON;
  // The parser's message when the text is not JSON.
  std::string error;
  std::optional<std::string> accountNumber;
  std::optional<int64_t> isAccountActive;
  std::optional<Document> document;
  std::optional<Person> person;
  // Read only when the person part is present.
  std::optional<Information> information;

  // Never throws; nesting deeper than `maxDepth` counts as not JSON.
  static VerificationPayload read(std::string_view text);
  static constexpr int maxDepth = 64;
};

}  // namespace Quellora
