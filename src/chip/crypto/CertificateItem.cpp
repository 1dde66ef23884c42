/*
 * Maps each certificate display field to its English label and back; fromRawValue compares the
 * text with the rawValue of each item in kItems, so a label turns back into its item only when
 * that item is listed there.
 */
#include "chip/crypto/CertificateItem.h"

#include <array>

namespace Quellora {

namespace {
constexpr std::array kItems = {
    CertificateItem::fingerprint,        CertificateItem::issuerName,         CertificateItem::subjectName,
    CertificateItem::serialNumber,       CertificateItem::signatureAlgorithm, CertificateItem::publicKeyAlgorithm,
    CertificateItem::notBefore,          CertificateItem::notAfter,
};
}  // namespace

std::string rawValue(CertificateItem item) {
  switch (item) {
    case CertificateItem::fingerprint: return "Certificate fingerprint";
    case CertificateItem::issuerName: return "Issuer";
    case CertificateItem::subjectName: return "Subject";
    case CertificateItem::serialNumber: return "Serial number";
    case CertificateItem::signatureAlgorithm: return "Signature algorithm";
    case CertificateItem::publicKeyAlgorithm: return "Public key algorithm";
    case CertificateItem::notBefore: return "Valid from";
    case CertificateItem::notAfter: return "Valid to";
  }
  // Reached only for a value outside the enumerators, which gets an empty label.
  return "";
}

template <>
std::optional<CertificateItem> fromRawValue<CertificateItem>(std::string_view raw) {
  for (CertificateItem item : kItems) {
    // Exact comparison: "Valid to" gives notAfter, "valid to" gives nullopt.
    if (rawValue(item) == raw) return item;
  }
  return std::nullopt;
}

}  // namespace Quellora
