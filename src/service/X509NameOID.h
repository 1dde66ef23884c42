#pragma once

#include <array>
#include <string_view>

// The attribute types of a subject name.
namespace Quellora::X509NameOID {

inline constexpr std::string_view countryName = "2.5.4.6";
inline constexpr std::string_view stateOrProvinceName = "2.5.4.8";
inline constexpr std::string_view localityName = "2.5.4.7";
inline constexpr std::string_view organizationName = "2.5.4.10";
inline constexpr std::string_view organizationalUnitName = "2.5.4.11";
inline constexpr std::string_view commonName = "2.5.4.3";

// The order in which a subject name lists its attributes.
inline constexpr std::array<std::string_view, 6> nameOrder{
    countryName, stateOrProvinceName, localityName, organizationName, organizationalUnitName, commonName};

}  // namespace Quellora::X509NameOID
