#pragma once

#include <cstddef>

namespace Quellora {

class VerificationResponse;

// How many verifyAccount() calls are waiting for the one running on `response`.
size_t verificationCallsWaiting(const VerificationResponse& response);

}  // namespace Quellora
