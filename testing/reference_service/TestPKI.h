#pragma once

#include <memory>
#include <string>
#include <vector>

#include "quellora/Bytes.h"
#include "testing/reference_service/CertificateValidity.h"
#include "testing/reference_service/TestCredential.h"

namespace Quellora::testing {

// A certificate authority made at run time: a root CA and an intermediate CA
// under it. Server certificates come from the intermediate, client
// certificates from the root. Keys are EC P-256.
class TestPKI {
 public:
  struct ServerOptions {
    std::vector<std::string> dnsNames{"localhost"};
    std::vector<std::string> ipAddresses{"127.0.0.1"};
    CertificateValidity validity = CertificateValidity::current();
    bool includeRoot = true;  // the chain ends with the root; else leaf and intermediate
  };

  explicit TestPKI(const std::string& name = "Quellora Test");
  ~TestPKI();
  TestPKI(const TestPKI&) = delete;
  TestPKI& operator=(const TestPKI&) = delete;

  const Bytes& rootCertificate() const;
  const Bytes& intermediateCertificate() const;

  // Leaf for the names (the first DNS name is its common name), then the CAs.
  TestCredential issueServerCertificate(const ServerOptions& options) const;
  TestCredential issueServerCertificate() const { return issueServerCertificate(ServerOptions{}); }
  // Leaf for client authentication, then the root.
  TestCredential issueClientCertificate(const std::string& commonName,
                                        CertificateValidity validity = CertificateValidity::current()) const;
  // Signs a PKCS#10 request (DER) as a client certificate; throws
  // Quellora::Error when the request does not parse or its signature is wrong.
  Bytes signCertificateRequest(const Bytes& requestDER,
                               CertificateValidity validity = CertificateValidity::current()) const;

 private:
  struct Authority;
  std::unique_ptr<Authority> root_;
  std::unique_ptr<Authority> intermediate_;
};

}  // namespace Quellora::testing
