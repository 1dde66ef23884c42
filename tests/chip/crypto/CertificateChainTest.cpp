/*
 * Tests OpenSSLUtils::verifyTrustAndGetIssuerCertificate and MasterListTrustStore::forFile. The
 * first checks a signer certificate against the CSCA certificates in a PEM master list file and
 * returns either the issuing CSCA or an OpenSSLError. The second hands out one parsed store for
 * each version of that file. The shared DocumentPKI supplies a CSCA, signers with RSA, P-256 and
 * Brainpool keys, and a master list holding the CSCA. Later tests rewrite, replace, remove and
 * corrupt the list file: a changed file is read again, and a missing or unreadable one gives no
 * store and a failed check.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <variant>

#include "chip/base/ChipLogger.h"
#include "chip/crypto/MasterListTrustStore.h"
#include "chip/crypto/OpenSSLUtils.h"
#include "chip/crypto/X509Wrapper.h"
#include "testing/support/LogCapture.h"
#include "testing/support/DocumentPKI.h"

namespace Quellora {
namespace {

using testing::DocumentPKI;

// Any error must be of the SOD verification kind; a successful result maps to "success", so rows
// can compare a single string.
std::string reasonOf(const IssuerCertificateResult& result) {
  if (const auto* error = std::get_if<OpenSSLError>(&result)) {
    EXPECT_EQ(error->kind(), OpenSSLError::Kind::UnableToVerifyX509CertificateForSOD);
    return error->reason();
  }
  return "success";
}

// Wraps the bare certificate and verifies it against the list at that path.
IssuerCertificateResult check(X509* certificate, const std::filesystem::path& masterList) {
  return OpenSSLUtils::verifyTrustAndGetIssuerCertificate(*X509Wrapper::make(certificate), masterList);
}

// A second CA under a fresh P-256 key, made with no issuer certificate or key, so it has no link
// to the shared CSCA.
struct OtherCsca {
  openssl::Key key = testing::generateEcKey("P-256");
  openssl::Certificate certificate;
  OtherCsca() {
    testing::CertificateOptions options;
    options.subject = {{"C", "XX"}, {"CN", "Other CSCA"}};
    options.ca = true;
    certificate = testing::makeCertificate(key.get(), options, nullptr, nullptr);
  }
};

TEST(CertificateChainTest, SignerUnderAListedCscaGivesTheCsca) {
  const DocumentPKI& pki = DocumentPKI::shared();
  for (const DocumentPKI::Party* signer : {&pki.rsaSigner(), &pki.ecdsaP256Signer(), &pki.brainpoolSigner()}) {
    auto result = check(signer->certificate.get(), pki.masterList());
    ASSERT_EQ(reasonOf(result), "success");
    const auto& issuer = std::get<std::shared_ptr<X509Wrapper>>(result);
    // X509_cmp returning 0 means the returned issuer is the listed CSCA itself, not merely a
    // certificate with the same name.
    EXPECT_EQ(X509_cmp(issuer->cert(), pki.csca().certificate.get()), 0);
    // The subject is printed with the most specific part first.
    EXPECT_EQ(issuer->getSubjectName(), "CN=Test CSCA,O=Quellora Test,C=NL");
  }
}

TEST(CertificateChainTest, MasterListOfSeveralCscas) {
  const DocumentPKI& pki = DocumentPKI::shared();
  OtherCsca other;
  auto path = pki.folder() / "several.pem";
  // The unrelated CSCA comes first, so the matching one need not lead the file.
  testing::writePemFile(path, {other.certificate.get(), pki.csca().certificate.get()});
  EXPECT_EQ(reasonOf(check(pki.rsaSigner().certificate.get(), path)), "success");
}

TEST(CertificateChainTest, ExpiredSignerFailsWithCode10AndOneErrorLine) {
  const DocumentPKI& pki = DocumentPKI::shared();
  testing::CertificateOptions options;
  // Valid from 30 days ago until 1 day ago, so the certificate has already expired.
  options.validFromDays = -30;
  options.validToDays = -1;
  openssl::Certificate expired = pki.issue(pki.ecdsaP256Signer().key.get(), options);
  testing::LogCapture capture;
  // The expired signer fails with code 10 and writes a single error record in the openSSL
  // category.
  EXPECT_EQ(reasonOf(check(expired.get(), pki.masterList())), "Verification of certificate failed - errorCode 10");
  auto records = capture.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].category, ChipLogger::openSSL().category());
  EXPECT_EQ(records[0].type, platform::OSLogType::error);
}

TEST(CertificateChainTest, FailuresWithoutATrustedIssuer) {
  const DocumentPKI& pki = DocumentPKI::shared();
  OtherCsca other;
  testing::CertificateOptions options;
  openssl::Certificate otherSigned = testing::makeCertificate(pki.rsaSigner().key.get(), options,
                                                              other.certificate.get(), other.key.get());
  auto empty = pki.folder() / "empty.pem";
  { std::ofstream(empty) << "no certificates here\n"; }
  auto otherList = pki.folder() / "other.pem";
  testing::writePemFile(otherList, {other.certificate.get()});

  struct Row {
    const char* name;
    X509* certificate;
    std::filesystem::path masterList;
    const char* reason;
  };
  // Every row with no trusted issuer reports code 20, whether the file is missing, has no
  // certificates or lists the wrong CA. Checking a listed CSCA itself instead fails to find an
  // issuer and gives its own reason.
  const Row rows[] = {
      {"missing master list", pki.rsaSigner().certificate.get(), pki.folder() / "missing.pem",
       "Verification of certificate failed - errorCode 20"},
      {"master list without certificates", pki.rsaSigner().certificate.get(), empty,
       "Verification of certificate failed - errorCode 20"},
      {"wrong CSCA in the list", pki.rsaSigner().certificate.get(), otherList,
       "Verification of certificate failed - errorCode 20"},
      {"signer of a CSCA not in the list", otherSigned.get(), pki.masterList(),
       "Verification of certificate failed - errorCode 20"},
      {"the listed CSCA itself", pki.csca().certificate.get(), pki.masterList(),
       "Unable to get issuer certificate - not found"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(reasonOf(check(row.certificate, row.masterList)), row.reason);
  }
}

// Sets the file's modification time to `seconds` and `nanoseconds`.
void setModified(const std::filesystem::path& path, time_t seconds, long nanoseconds) {
  // utimensat takes the access time and then the modification time; both get the same value.
  const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  // ASSERT works in this helper only because the helper returns void.
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(CertificateChainTest, MasterListIsReadOncePerVersionOfTheFile) {
  const DocumentPKI& pki = DocumentPKI::shared();
  OtherCsca other;
  auto path = pki.folder() / "versions.pem";
  testing::writePemFile(path, {pki.csca().certificate.get(), other.certificate.get()});
  setModified(path, 1'700'000'000, 100);
  // The store holds both certificates read from the file.
  auto first = MasterListTrustStore::forFile(path);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->size(), 2u);
  // While the file is unchanged the same store object comes back, and running a check does not
  // replace it.
  EXPECT_EQ(MasterListTrustStore::forFile(path), first);
  EXPECT_EQ(reasonOf(check(pki.rsaSigner().certificate.get(), path)), "success");
  EXPECT_EQ(MasterListTrustStore::forFile(path), first);

  // The same inode and size, rewritten within the same second: only the nanoseconds tell.
  const ino_t inode = first->identity().inode;
  // The same two certificates in the other order: the size stays the same, and the test expects
  // the inode to stay the same too.
  testing::writePemFile(path, {other.certificate.get(), pki.csca().certificate.get()});
  // Only the nanoseconds, 100 against 200, set this version apart.
  setModified(path, 1'700'000'000, 200);
  auto second = MasterListTrustStore::forFile(path);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->identity().inode, inode);
  EXPECT_EQ(second->identity().size, first->identity().size);
  // The new store starts with the other CSCA, so the file was read again in its new order.
  EXPECT_EQ(X509_cmp(sk_X509_value(second->anchors(), 0), other.certificate.get()), 0);
}

TEST(CertificateChainTest, ChangedMasterListIsUsedByTheNextCheck) {
  const DocumentPKI& pki = DocumentPKI::shared();
  OtherCsca other;
  auto path = pki.folder() / "replaced.pem";
  auto replacement = pki.folder() / "replacement.pem";
  testing::writePemFile(path, {pki.csca().certificate.get()});
  const char* const notFound = "Verification of certificate failed - errorCode 20";
  ASSERT_EQ(reasonOf(check(pki.rsaSigner().certificate.get(), path)), "success");

  testing::writePemFile(replacement, {other.certificate.get()});
  // The rename puts a different file under the same path, and the very next check already fails
  // with code 20.
  std::filesystem::rename(replacement, path);  // another valid list in its place
  EXPECT_EQ(reasonOf(check(pki.rsaSigner().certificate.get(), path)), notFound);

  testing::writePemFile(replacement, {pki.csca().certificate.get()});
  std::filesystem::rename(replacement, path);
  // Putting the CSCA back makes the check pass again.
  EXPECT_EQ(reasonOf(check(pki.rsaSigner().certificate.get(), path)), "success");

  std::filesystem::remove(path);  // gone: the store read before is not used
  // A removed file gives no store, even though one was read before.
  EXPECT_EQ(MasterListTrustStore::forFile(path), nullptr);
  EXPECT_EQ(reasonOf(check(pki.rsaSigner().certificate.get(), path)), notFound);

  testing::writePemFile(path, {pki.csca().certificate.get()});
  ASSERT_EQ(reasonOf(check(pki.rsaSigner().certificate.get(), path)), "success");
  { std::ofstream(path) << "not a certificate bundle any more\n"; }
  // Unparseable content also gives no store, and the check fails instead of using the last good
  // store.
  EXPECT_EQ(MasterListTrustStore::forFile(path), nullptr);
  EXPECT_EQ(reasonOf(check(pki.rsaSigner().certificate.get(), path)), notFound);
  std::filesystem::remove(path);
}

TEST(CertificateChainTest, AFolderIsNoMasterList) {
  // A directory at the path gives no store, and the check fails with code 20.
  EXPECT_EQ(MasterListTrustStore::forFile(DocumentPKI::shared().folder()), nullptr);
  EXPECT_EQ(reasonOf(check(DocumentPKI::shared().rsaSigner().certificate.get(), DocumentPKI::shared().folder())),
            "Verification of certificate failed - errorCode 20");
}

}  // namespace
}  // namespace Quellora
