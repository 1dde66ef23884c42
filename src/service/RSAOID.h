/*
 * Dotted OID strings for RSA, in the form ObjectIdentifier takes.
 */
#pragma once

#include <string_view>

namespace Quellora::RSAOID {

inline constexpr std::string_view encryption = "1.2.840.113549.1.1.1";
inline constexpr std::string_view sha256WithRSA = "1.2.840.113549.1.1.11";

}  // namespace Quellora::RSAOID
