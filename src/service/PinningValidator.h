#pragma once

#include <vector>

#include "quellora/Bytes.h"
#include "service/CertificateValidating.h"

namespace Quellora {

// Accepts a server whose chain verifies up to one of the pinned certificates,
// those alone being trusted, for the request's host and at the current time
// (the platform clock), and whose verified chain holds a pinned certificate.
// A copy of a pin appended to an unrelated chain is not enough.
class PinningValidator : public CertificateValidating {
 public:
  // DER certificates, in the order given.
  explicit PinningValidator(std::vector<Bytes> pinnedCertificates);

  bool validateServerTrust(const platform::ServerTrust& trust) const override;
  const char* name() const override { return "PinningValidator"; }

 private:
  bool containsPin(const std::vector<Bytes>& chain) const;

  std::vector<Bytes> pinnedCertificates_;
};

}  // namespace Quellora
