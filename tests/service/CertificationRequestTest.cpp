/*
 * Checks DER::generateCSR against OpenSSL, which serves as the reference. With the same key and
 * subject, the request must match byte for byte what OpenSSL's X509_REQ code builds, because RSA
 * PKCS#1 v1.5 signatures are deterministic. The openssl command line must accept its
 * self-signature and reject a tampered copy. The layout is then walked element by element with
 * ASN1_get_object, and the signature is verified over the certificationRequestInfo bytes. Further
 * tests pin the subject's fixed name order and string types, the error kinds for bad input, and
 * the debug log line, which is written before validation and shows a truncated common name.
 */
#include <gtest/gtest.h>

#include <openssl/asn1.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "ServiceTestSupport.h"
#include "quellora/AppConstants.h"
#include "quellora/LogManager.h"
#include "service/ASN1Error.h"
#include "sdk/Base64.h"
#include "service/DER.h"
#include "service/RSAKey.h"
#include "service/X509NameOID.h"
#include "testing/support/TestServices.h"

using namespace Quellora;
using namespace Quellora::testing;

namespace {
using NameEntries = std::vector<std::pair<std::string_view, std::string>>;

// The request OpenSSL's X509_REQ code builds for these name entries (in this order) and key.
Bytes referenceRequest(const NameEntries& entries, EVP_PKEY* key) {
  X509Request request(X509_REQ_new(), X509_REQ_free);
  EXPECT_EQ(X509_REQ_set_version(request.get(), 0), 1);
  X509_NAME* name = X509_NAME_new();
  for (const auto& [oid, value] : entries) {
    ASN1_OBJECT* object = OBJ_txt2obj(std::string(oid).c_str(), 1);
    // The string type depends on the OID, not the value: only countryName uses PrintableString,
    // mirroring what generateCSR is expected to emit.
    const int type = oid == X509NameOID::countryName ? V_ASN1_PRINTABLESTRING : V_ASN1_UTF8STRING;
    EXPECT_EQ(X509_NAME_add_entry_by_OBJ(name, object, type, reinterpret_cast<const unsigned char*>(value.data()),
                                         static_cast<int>(value.size()), -1, 0),
              1);
    ASN1_OBJECT_free(object);
  }
  EXPECT_EQ(X509_REQ_set_subject_name(request.get(), name), 1);
  // The request keeps its own copy of the name, so the local one is freed here.
  X509_NAME_free(name);
  EXPECT_EQ(X509_REQ_set_pubkey(request.get(), key), 1);
  EXPECT_GT(X509_REQ_sign(request.get(), key, EVP_sha256()), 0);
  unsigned char* out = nullptr;
  const int length = i2d_X509_REQ(request.get(), &out);
  // i2d returns a negative length on failure, and clamping to zero gives an empty vector instead
  // of an invalid range.
  Bytes der(out, out + std::max(length, 0));
  OPENSSL_free(out);
  return der;
}

// Offset and total size of the element starting at offset, read by OpenSSL.
std::pair<size_t, size_t> elementAt(const Bytes& der, size_t offset) {
  const unsigned char* cursor = der.data() + offset;
  long length = 0;
  int tag = 0;
  int tagClass = 0;
  const int result = ASN1_get_object(&cursor, &length, &tag, &tagClass, static_cast<long>(der.size() - offset));
  // ASN1_get_object sets bit 0x80 in its result on a parse error, so the test flags any malformed
  // element here.
  EXPECT_EQ(result & 0x80, 0);
  // The header size is how far the cursor moved past the tag and length bytes, so the returned
  // size covers header plus content.
  const auto header = static_cast<size_t>(cursor - (der.data() + offset));
  return {offset, header + static_cast<size_t>(length)};
}

Bytes slice(const Bytes& bytes, size_t offset, size_t size) {
  return Bytes(bytes.begin() + static_cast<long>(offset), bytes.begin() + static_cast<long>(offset + size));
}

ASN1Error::Kind failureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const ASN1Error& error) {
    return error.kind();
  }
  ADD_FAILURE() << "no ASN1Error";
  // ADD_FAILURE records the failure without aborting, so some kind must still be returned to the
  // caller.
  return ASN1Error::Kind::csrGenerationFailed;
}

struct CommandResult {
  int status;
  std::string output;
};

CommandResult run(const std::string& command) {
  CommandResult result{-1, ""};
  // stderr is merged into the captured output because openssl prints its verify messages there.
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char buffer[256];
  while (size_t read = std::fread(buffer, 1, sizeof buffer, pipe)) result.output.append(buffer, read);
  const int status = ::pclose(pipe);
  // A process killed by a signal has no exit status, so it is reported as -1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

class CertificationRequest : public ::testing::Test {
 protected:
  // All three members come from the same shared key, so DER::generateCSR and referenceRequest sign
  // with identical key material.
  const RSAKey& privateKey = sharedTestKey();
  const RSAKey publicKey = sharedTestKey().publicKey().value();
  EvpKey openSSLKey = toOpenSSL(sharedTestKey());

  const DER::Subject subject{
      {std::string(X509NameOID::commonName), "7B0C6E52-3D1A-4C8E-9F21-5A6B7C8D9E0F"},
      {std::string(X509NameOID::organizationalUnitName), "Development"},
      {std::string(X509NameOID::organizationName), "Quellora"},
      {std::string(X509NameOID::localityName), "Qu\xC3\xA9" "bec"},
      {std::string(X509NameOID::stateOrProvinceName), "Ontario"},
      {std::string(X509NameOID::countryName), "US"},
      {"2.5.4.5", "not a name attribute of the request"},
  };
  // The same names in the fixed order of a subject, the unknown key left out.
  const NameEntries orderedNames{
      {X509NameOID::countryName, "US"},
      {X509NameOID::stateOrProvinceName, "Ontario"},
      {X509NameOID::localityName, "Qu\xC3\xA9" "bec"},
      {X509NameOID::organizationName, "Quellora"},
      {X509NameOID::organizationalUnitName, "Development"},
      {X509NameOID::commonName, "7B0C6E52-3D1A-4C8E-9F21-5A6B7C8D9E0F"},
  };
};
}  // namespace

TEST_F(CertificationRequest, IsByteIdenticalToOpenSSLsRequestForTheSameKeyAndSubject) {
  ASSERT_TRUE(openSSLKey);
  EXPECT_EQ(DER::generateCSR(subject, publicKey, privateKey), referenceRequest(orderedNames, openSSLKey.get()));

  const struct {
    DER::Subject subject;
    NameEntries names;
  } rows[] = {
      {{{"2.5.4.3", "device"}, {"2.5.4.6", "DE"}}, {{X509NameOID::countryName, "DE"}, {X509NameOID::commonName, "device"}}},
      {{{"2.5.4.10", "US"}}, {{X509NameOID::organizationName, "US"}}},
      {{{"2.5.4.5", "serial only"}}, {}},  // no known attribute: an empty name
  };
  for (const auto& row : rows) {
    EXPECT_EQ(DER::generateCSR(row.subject, publicKey, privateKey), referenceRequest(row.names, openSSLKey.get()));
  }
}

TEST_F(CertificationRequest, OpenSSLCommandVerifiesItsSelfSignature) {
  ASSERT_EQ(std::system("command -v openssl >/dev/null 2>&1"), 0)
      << "the openssl command is not installed; scripts/setup-deps installs the openssl package";
  TestServices services;
  const Bytes der = DER::generateCSR(subject, publicKey, privateKey);
  // Each call overwrites request.pem in the test home, with a trailing newline after the PEM.
  const auto verify = [&](const Bytes& request) {
    const auto path = services.home() / "request.pem";
    std::ofstream(path, std::ios::binary) << DER::encodePEM(Base64::encode(request), "CERTIFICATE REQUEST") << "\n";
    return run("openssl req -verify -noout -in '" + path.string() + "'");
  };
  const CommandResult good = verify(der);
  EXPECT_EQ(good.status, 0) << good.output;
  EXPECT_NE(good.output.find("verify OK"), std::string::npos) << good.output;

  Bytes tampered = der;
  tampered[tampered.size() - 10] ^= 0x01;  // inside the signature
  // openssl 3.0 reports a bad self-signature in its output but may still exit with 0.
  const CommandResult bad = verify(tampered);
  EXPECT_EQ(bad.output.find("verify OK"), std::string::npos) << bad.output;
  EXPECT_NE(bad.output.find("verify failure"), std::string::npos) << bad.output;
}

TEST_F(CertificationRequest, LayoutOfTheRequest) {
  const Bytes der = DER::generateCSR(subject, publicKey, privateKey);
  // The outer SEQUENCE must span the whole buffer, leaving no trailing bytes.
  EXPECT_EQ(elementAt(der, 0).second, der.size());
  ASSERT_EQ(slice(der, 0, 2), fromHex("30 82"));

  // The outer header is 30 82 plus two length bytes, so certificationRequestInfo starts at offset
  // 4.
  const auto [infoOffset, infoSize] = elementAt(der, 4);
  EXPECT_EQ(slice(der, infoOffset, 2), fromHex("30 82"));
  EXPECT_EQ(slice(der, infoOffset + 4, 3), fromHex("02 01 00"));  // version 0
  // The name follows the 4-byte info header and the 3-byte version.
  const auto [nameOffset, nameSize] = elementAt(der, infoOffset + 7);
  const auto [keyInfoOffset, keyInfoSize] = elementAt(der, nameOffset + nameSize);
  // The + 4 skips the key info's own long-form header.
  EXPECT_EQ(slice(der, keyInfoOffset + 4, 15), fromHex("30 0D 06 09 2A 86 48 86 F7 0D 01 01 01 05 00"));
  const Bytes keyBitString = concat(fromHex("00"), publicKey.externalRepresentation().value());
  // The key BIT STRING holds a zero unused-bits byte followed by the public key's DER, and it ends
  // the key info.
  EXPECT_EQ(slice(der, keyInfoOffset + keyInfoSize - keyBitString.size(), keyBitString.size()), keyBitString);
  EXPECT_EQ(slice(der, keyInfoOffset + keyInfoSize, 2), fromHex("A0 00"));  // no attributes
  // The empty attributes element closes certificationRequestInfo exactly.
  EXPECT_EQ(keyInfoOffset + keyInfoSize + 2, infoOffset + infoSize);

  const size_t algorithmOffset = infoOffset + infoSize;
  EXPECT_EQ(slice(der, algorithmOffset, 15), fromHex("30 0D 06 09 2A 86 48 86 F7 0D 01 01 0B 05 00"));
  const size_t signatureOffset = algorithmOffset + 15;
  // The length 01 01 (257) counts the 256-byte signature plus its unused-bits byte, giving a
  // 5-byte header.
  EXPECT_EQ(slice(der, signatureOffset, 5), fromHex("03 82 01 01 00"));
  // The signature is as long as the key's modulus, 256 bytes here, and nothing follows it.
  EXPECT_EQ(der.size(), signatureOffset + 5 + 256);

  // The signature is SHA-256 with RSA PKCS#1 v1.5 over certificationRequestInfo.
  const Bytes info = slice(der, infoOffset, infoSize);
  const Bytes signature = slice(der, signatureOffset + 5, 256);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // The EVP key holds the private key, from which OpenSSL takes the public half to verify.
  ASSERT_EQ(EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, openSSLKey.get()), 1);
  EXPECT_EQ(EVP_DigestVerify(context.get(), signature.data(), signature.size(), info.data(), info.size()), 1);
}

TEST_F(CertificationRequest, NamesFollowTheFixedOrderWithTheirStringTypes) {
  const Bytes der = DER::generateCSR(subject, publicKey, privateKey);
  // The name sits at info offset + 7, as in LayoutOfTheRequest.
  const auto [nameOffset, nameSize] = elementAt(der, elementAt(der, 4).first + 7);
  std::vector<Bytes> expected;
  for (const auto& [oid, value] : orderedNames) {
    const Bytes text = oid == X509NameOID::countryName ? DER::encodePrintableString(Bytes(value.begin(), value.end()))
                                                       : DER::encodeUtf8String(Bytes(value.begin(), value.end()));
    expected.push_back(DER::encodeSet(DER::encodeSequence(concat(DER::encodeObjectIdentifier(oid), text))));
  }
  Bytes contents;
  for (const Bytes& rdn : expected) contents = concat(contents, rdn);
  EXPECT_EQ(slice(der, nameOffset, nameSize), DER::encodeSequence(contents));
  // The first RDN is the country, since C leads the fixed order; its value uses tag 13.
  EXPECT_EQ(expected.front(), fromHex("31 0B 30 09 06 03 55 04 06 13 02 55 53"));

  const Bytes organisationUS = DER::generateCSR({{"2.5.4.10", "US"}}, publicKey, privateKey);
  // The offset 4 + 4 + 3 skips the outer header, the info header and the version, so the name
  // starts there; organizationName "US" uses tag 0C rather than the 13 the country gets.
  EXPECT_EQ(slice(organisationUS, 4 + 4 + 3, 15), fromHex("30 0D 31 0B 30 09 06 03 55 04 0A 0C 02 55 53"));
}

TEST_F(CertificationRequest, OnlyThePublicHalfOfAKeyIsEverWritten) {
  // Passing the private key as the public argument gives the same bytes, so only its public half
  // is ever encoded.
  EXPECT_EQ(DER::generateCSR(subject, privateKey, privateKey), DER::generateCSR(subject, publicKey, privateKey));
}

TEST_F(CertificationRequest, Failures) {
  // An empty subject throws invalidData; signing with a public key throws signatureFailure.
  EXPECT_EQ(failureOf([&] { DER::generateCSR({}, publicKey, privateKey); }), ASN1Error::Kind::invalidData);
  EXPECT_EQ(failureOf([&] { DER::generateCSR(subject, publicKey, publicKey); }), ASN1Error::Kind::signatureFailure);
  // A non-ASCII character cannot be written as a PrintableString for the country, so encoding
  // fails.
  EXPECT_EQ(failureOf([&] { DER::generateCSR({{"2.5.4.6", "\xC3\x89"}}, publicKey, privateKey); }),
            ASN1Error::Kind::encodingFailed);
  // The byte 0xFF is never valid UTF-8, so a UTF8String value containing it fails to encode.
  EXPECT_EQ(failureOf([&] { DER::generateCSR({{"2.5.4.3", "bad \xFF"}}, publicKey, privateKey); }),
            ASN1Error::Kind::encodingFailed);
}

TEST_F(CertificationRequest, LogsTheSubjectAtDebugLevel) {
  TestServices services;
  AppConstants::resetForTesting();
  // Both resets leave the log empty, so exactly the two entries from this test are counted.
  LogManager::resetForTesting();
  ::testing::internal::CaptureStdout();
  // The common name is the device id: logged truncated.
  DER::generateCSR({{"2.5.4.6", "US"}, {"2.5.4.3", "6F9619FF-8B86-4D11-B42D-00C04FC964FF"}}, publicKey, privateKey);
  EXPECT_THROW(DER::generateCSR({}, publicKey, privateKey), ASN1Error);
  const std::string console = ::testing::internal::GetCapturedStdout();
  // The full prefix of the device id must not reach stdout.
  EXPECT_EQ(console.find("6F9619FF-8B86"), std::string::npos) << console;
  // Log entries show up in logs() only after the main queue runs.
  services.drainMainQueue();
  const auto logs = LogManager::shared().logs();
  ASSERT_EQ(logs.size(), 2u);
  EXPECT_EQ(logs[0].message, "[DER] Generating CSR with subject: [\"2.5.4.3\": \"6F96…\", \"2.5.4.6\": \"US\"]");
  EXPECT_EQ(logs[0].type, LogType::debug);
  EXPECT_EQ(logs[0].source, "DER");
  // The empty subject is logged as [:] before the call throws, so the log line comes ahead of
  // validation.
  EXPECT_EQ(logs[1].message, "[DER] Generating CSR with subject: [:]");
  // Resetting again keeps these entries out of later tests.
  LogManager::resetForTesting();
}
