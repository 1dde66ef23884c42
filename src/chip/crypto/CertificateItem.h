#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "quellora/RawValue.h"

namespace Quellora {

// The display fields of a certificate; the raw value is the field's label.
enum class CertificateItem {
  fingerprint,
  issuerName,
  subjectName,
  serialNumber,
  signatureAlgorithm,
  publicKeyAlgorithm,
  notBefore,
  notAfter,
};

std::string rawValue(CertificateItem item);
// Exact match of the label, letter case included.
template <>
std::optional<CertificateItem> fromRawValue<CertificateItem>(std::string_view raw);

}  // namespace Quellora
