#pragma once

#include <string>

#include "quellora/Bytes.h"

namespace Quellora::testing {

// A test country signing CA and a document signer, made afresh with OpenSSL.
// Nothing of it is kept on disk.
class TestPki {
 public:
  struct Options {
    bool expiredSigner = false;   // the signer's certificate ran out a year ago
    bool unlistedSigner = false;  // the signer was issued by a CSCA missing from the master list
  };

  static TestPki make(const Options& options);

  // Signed data over an LDS security object, eContentType id-icao-ldsSecurityObject,
  // SHA-256, the signer's certificate included. corruptSignature spoils the signature.
  Bytes signSecurityObject(const Bytes& ldsSecurityObject, bool corruptSignature) const;

  const std::string& cscaCertificatePem() const { return cscaPem_; }
  const std::string& signerCertificatePem() const { return signerPem_; }
  // The CSCA certificates the reader trusts, PEM, one after another.
  const std::string& masterListPem() const { return masterListPem_; }

 private:
  std::string cscaPem_;
  std::string signerPem_;
  std::string masterListPem_;
  Bytes signerKey_;  // PKCS#8
};

}  // namespace Quellora::testing
