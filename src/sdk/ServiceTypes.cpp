/*
 * Keeps one table row per service kind, holding its endpoint path and a function that reads its
 * base URL, and derives every lookup from that table. Lookups by kind index the table by the
 * enum's underlying value, so the rows must stay in the enum's declaration order. Parsing a raw
 * value searches the paths instead.
 */
#include "sdk/ServiceTypes.h"

#include <string>

#include "quellora/AppConstants.h"

namespace Quellora {

namespace {
struct ServiceRow {
  ServiceTypes type;
  std::string_view path;
  std::string (*baseUrl)();
};

// Row i must hold the kind whose enum value is i, because row() indexes by that value. Several
// kinds share one base URL getter.
const std::array<ServiceRow, 9> kRows{{
    {ServiceTypes::Authentication, "auth/api/auth", &AppConstants::authenticationBaseUrl},
    {ServiceTypes::Verification, "verifi/api/verification", &AppConstants::verificationBaseUrl},
    {ServiceTypes::ApprovalRequest, "ApprovalRequestTestingFunction", &AppConstants::approvalRequestUrl},
    {ServiceTypes::ApprovalResponse, "ApprovalResponseFunction", &AppConstants::approvalResponseUrl},
    {ServiceTypes::AuthenticationResponse, "AuthenticationResponseFunction", &AppConstants::approvalResponseUrl},
    {ServiceTypes::LoadCertificate, "LoadCertificateFunction", &AppConstants::loadCertificateUrl},
    {ServiceTypes::FaceMeshUpload, "FaceMeshUploadFunction", &AppConstants::approvalRequestUrl},
    {ServiceTypes::OktaRegistration, "okta-registration", &AppConstants::approvalResponseUrl},
    {ServiceTypes::Approval, "", &AppConstants::approvalResponseUrl},
}};

// at() throws std::out_of_range for a value outside the nine rows instead of reading past the
// array.
const ServiceRow& row(ServiceTypes type) { return kRows.at(static_cast<size_t>(type)); }
}  // namespace

std::string_view rawValue(ServiceTypes type) { return row(type).path; }

const std::array<ServiceTypes, 9>& allServiceTypes() {
  // Built once, on the first call, in table order, which is also enum order.
  static const std::array<ServiceTypes, 9> all = [] {
    std::array<ServiceTypes, 9> cases{};
    for (size_t i = 0; i < kRows.size(); ++i) cases[i] = kRows[i].type;
    return cases;
  }();
  return all;
}

// Calls the row's getter on each call, and copies the path into an owned string.
ServiceConfig config(ServiceTypes type) { return ServiceConfig{row(type).baseUrl(), std::string(row(type).path)}; }

template <>
std::optional<ServiceTypes> fromRawValue<ServiceTypes>(std::string_view raw) {
  for (const auto& entry : kRows) {
    // The nine paths in the table are distinct, so at most one kind matches.
    if (entry.path == raw) return entry.type;
  }
  return std::nullopt;
}

}  // namespace Quellora
