#pragma once

#include <array>
#include <string_view>

#include "quellora/RawValue.h"
#include "sdk/ServiceConfig.h"

namespace Quellora {

// The endpoint kinds; the raw value is the endpoint path.
enum class ServiceTypes {
  Authentication,
  Verification,
  ApprovalRequest,
  ApprovalResponse,
  AuthenticationResponse,
  LoadCertificate,
  FaceMeshUpload,
  OktaRegistration,
  Approval,
};

std::string_view rawValue(ServiceTypes type);
const std::array<ServiceTypes, 9>& allServiceTypes();
// The kind's base URL as AppConstants holds it now, and its path.
ServiceConfig config(ServiceTypes type);

template <>
std::optional<ServiceTypes> fromRawValue<ServiceTypes>(std::string_view raw);

}  // namespace Quellora
