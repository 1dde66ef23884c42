#pragma once

namespace Quellora {

// The two roles of a certificate in passive authentication.
enum class CertificateType {
  documentSigningCertificate,  // the document signer certificate from the SOD
  issuerSigningCertificate,    // the CSCA certificate at the top of the verified chain
};

}  // namespace Quellora
