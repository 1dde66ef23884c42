// libFuzzer entry over the OpenSSL helper layer's readers of hostile bytes:
// PKCS#7 certificates, the ASN.1 dump, public keys, CMS verification and the
// ECDSA integer repair. Any crash, sanitizer report or abort is a finding.

#include <cstdlib>

#include "chip/base/OpenSSLError.h"
#include "chip/crypto/OpenSSLUtils.h"
#include "chip/crypto/SignatureScheme.h"

namespace {

using Quellora::Bytes;
using Quellora::OpenSSLError;
using Quellora::OpenSSLUtils;

// Turns a broken invariant into an abort, which libFuzzer reports as a finding together with the
// input that caused it.
void check(bool condition) {
  if (!condition) std::abort();
}

void fuzzCertificates(const Bytes& bytes) {
  try {
    // Each certificate read from the PKCS#7 bytes is rendered as a dictionary and as PEM, then
    // used to verify those same bytes as CMS signed data.
    for (const auto& certificate : OpenSSLUtils::getX509CertificatesFromPKCS7(bytes)) {
      certificate->getItemsAsDict();
      certificate->certToPEM();
      try {
        OpenSSLUtils::verifyAndReturnSODEncapsulatedDataUsingCMS(bytes, *certificate);
      } catch (const OpenSSLError& error) {
        // A failed verification may surface only as its own error kind; any other exception
        // escapes the fuzzer and counts as a finding.
        check(error.kind() == OpenSSLError::Kind::VerifyAndReturnSODEncapsulatedData);
      }
    }
  } catch (const OpenSSLError& error) {
    check(error.kind() == OpenSSLError::Kind::UnableToGetX509CertificateFromPKCS7);
  }
  // Runs after the try block, so the PEM conversion sees every input, including those whose
  // certificates could not be read.
  OpenSSLUtils::pkcs7DataToPEM(bytes);
}

void fuzzDump(const Bytes& bytes) {
  try {
    OpenSSLUtils::ASN1Parse(bytes);
  } catch (const OpenSSLError& error) {
    check(error.kind() == OpenSSLError::Kind::UnableToParseASN1);
  }
}

void fuzzKeys(const Bytes& bytes) {
  for (auto read : {OpenSSLUtils::readECPublicKey, OpenSSLUtils::readRSAPublicKey}) {
    try {
      // A reader either returns a key or throws; a null result aborts.
      check(read(bytes) != nullptr);
    } catch (const OpenSSLError& error) {
      check(error.kind() == OpenSSLError::Kind::UnableToReadECPublicKey);
    }
  }
}

void fuzzRepair(const Bytes& bytes) {
  Bytes repaired = Quellora::SignatureScheme::repairedEcdsaSignature(bytes);
  // The repaired signature is the input unchanged or one to four bytes shorter; for example, a
  // 72-byte input may come back as 68 to 71 bytes and no other length.
  check(repaired == bytes || (repaired.size() < bytes.size() && repaired.size() + 4 >= bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes bytes(data, data + size);
  fuzzCertificates(bytes);
  fuzzDump(bytes);
  fuzzKeys(bytes);
  fuzzRepair(bytes);
  // Reads the OpenSSL error queue after every helper has run, so its formatting sees whatever
  // errors they left.
  OpenSSLUtils::getOpenSSLError();
  return 0;
}
