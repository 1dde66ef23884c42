#pragma once

#include <chrono>

namespace Quellora::testing {

// The validity period of a test certificate, in real time.
struct CertificateValidity {
  std::chrono::system_clock::time_point notBefore;
  std::chrono::system_clock::time_point notAfter;

  // From an hour ago to thirty days ahead.
  static CertificateValidity current();
  // Ended a day ago.
  static CertificateValidity expired();
};

}  // namespace Quellora::testing
