/*
 * Builds validity windows from the system clock at each call, so every call yields fresh bounds.
 */
#include "testing/reference_service/CertificateValidity.h"

namespace Quellora::testing {

using namespace std::chrono_literals;

CertificateValidity CertificateValidity::current() {
  auto now = std::chrono::system_clock::now();
  return {now - 1h, now + 24h * 30};
}

CertificateValidity CertificateValidity::expired() {
  auto now = std::chrono::system_clock::now();
  // Starts thirty days back, so the expired window spans twenty-nine days.
  return {now - 24h * 30, now - 24h};
}

}  // namespace Quellora::testing
