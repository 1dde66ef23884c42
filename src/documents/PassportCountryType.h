#pragma once

#include <string_view>

namespace Quellora {

// The passport family guessed from the page text; it tunes the MRZ line score.
enum class PassportCountryType { usa, canada, european, other };

constexpr std::string_view rawValue(PassportCountryType type) {
  switch (type) {
    case PassportCountryType::usa: return "USA";
    case PassportCountryType::canada: return "Canada";
    case PassportCountryType::european: return "European";
    case PassportCountryType::other: return "Other";
  }
  return "Other";
}

}  // namespace Quellora
