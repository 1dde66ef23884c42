#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace Quellora {

// What a member value of the account payload holds, as the active rule tells them apart.
enum class PayloadValueKind { integer, fraction, numericString, null, another };

PayloadValueKind payloadValueKind(const nlohmann::json& value);

// The active rule over the authentication payload (a JSON array of account objects):
// the first "AccountActive" holding an exact integer decides, active when above 0.
struct AccountActiveReading {
  bool active = false;
  std::optional<int64_t> decidingValue;  // absent when no element decided
};

AccountActiveReading readAccountActive(const std::string& payload);

}  // namespace Quellora
