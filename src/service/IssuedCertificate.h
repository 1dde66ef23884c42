#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "quellora/Bytes.h"

namespace Quellora {

class RSAKey;

// A client certificate as the registration service returned it, judged
// before it is stored: it must certify our own key and be valid now.
class IssuedCertificate {
 public:
  IssuedCertificate() = delete;

  // Why the DER certificate cannot serve with `privateKey` at `now`; absent when it can.
  static std::optional<std::string> problem(const Bytes& der, const RSAKey& privateKey,
                                            std::chrono::system_clock::time_point now);
};

}  // namespace Quellora
