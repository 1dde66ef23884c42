// Passive authentication of NFCPassportModel: the signer's chain, the SOD
// signature and the data-group hashes.

#include <functional>
#include <map>
#include <string>

#include "chip/base/ChipLogger.h"
#include "chip/crypto/ByteUtils.h"
#include "chip/crypto/Hashes.h"
#include "chip/crypto/OpenSSLUtils.h"
#include "chip/lds/NFCPassportModel.h"
#include "chip/lds/SOD.h"
#include "chip/lds/SimpleASN1DumpParser.h"

namespace Quellora {

namespace {
[[noreturn]] void sodMissing() {
  throw PassiveAuthenticationError(PassiveAuthenticationError::Kind::SODMissing, "No SOD found");
}

[[noreturn]] void unparsableHashes(std::string reason) {
  throw PassiveAuthenticationError(PassiveAuthenticationError::Kind::UnableToParseSODHashes, std::move(reason));
}

// The data-group name of a hash algorithm OID as the tree names it.
std::string hashName(const std::string& oidName) {
  // Turns the lower-case OID names the ASN.1 parser reports into the names calcHash and the hash
  // tables use. An unknown name yields an empty string, which parseSODSignatureContent then
  // reports as no algorithm found.
  static const std::map<std::string, std::string> names{
      {"sha1", "SHA1"}, {"sha224", "SHA224"}, {"sha256", "SHA256"}, {"sha384", "SHA384"}, {"sha512", "SHA512"}};
  auto found = names.find(oidName);
  return found == names.end() ? "" : found->second;
}

struct SecurityObjectHashes {
  std::string algorithm;
  std::map<DataGroupId, std::string> hashes;  // upper-case hex
};

// LDSSecurityObject { version, hashAlgorithm AlgorithmIdentifier,
// dataGroupHashValues SEQUENCE OF { dataGroupNumber INTEGER, hash OCTET STRING } }
SecurityObjectHashes parseSODSignatureContent(const Bytes& content) {
  // The root's children are read by position: child 1 is the algorithm identifier and child 2 is
  // the list of data-group hashes.
  auto root = SimpleASN1DumpParser().parse(content);
  SecurityObjectHashes result;
  const ASN1Item* algorithm = root->getChild(1);
  const ASN1Item* oid = algorithm ? algorithm->getChild(0) : nullptr;
  if (oid != nullptr && oid->type() == "OBJECT") result.algorithm = hashName(oid->value());
  if (const ASN1Item* list = root->getChild(2)) {
    for (int64_t i = 0; i < list->getNumberOfChildren(); ++i) {
      const ASN1Item* number = list->getChild(i)->getChild(0);
      const ASN1Item* hash = list->getChild(i)->getChild(1);
      // Entries that are not an INTEGER paired with a primitive OCTET STRING are skipped rather
      // than failing the whole parse.
      if (number == nullptr || hash == nullptr || number->type() != "INTEGER" ||
          hash->type().rfind("OCTET STRING", 0) != 0 || hash->itemType() != "prim") {
        continue;
      }
      // Takes the hash bytes straight from the content buffer, past the item's header. Example:
      // pos 40, header 2, length 32 gives bytes 42 to 73.
      int64_t at = hash->pos() + hash->headerLen();
      Bytes value(content.begin() + at, content.begin() + at + hash->length());
      const auto& ids = allDataGroupIds();
      std::string digits = number->value();
      // The parser's integer value is read as hex digits. Only non-negative values of one or two
      // digits are accepted, e.g. "0B" gives 11. Only numbers below 18 are stored, and a later
      // duplicate number overwrites an earlier one.
      if (digits.size() <= 2 && digits.find('-') == std::string::npos) {
        size_t n = std::stoul(digits, nullptr, 16);
        if (n < 18) result.hashes[ids[n]] = binToHexRep(value);
      }
    }
  }
  // A usable result needs both a known algorithm and at least one hash; otherwise
  // UnableToParseSODHashes is thrown.
  if (result.algorithm.empty()) unparsableHashes("Unable to find hash algorythm used");
  if (result.hashes.empty()) unparsableHashes("Unable to extract hashes");
  const ChipLogger& log = ChipLogger::passportReader();
  log.debug("Parse SOD - Using Algo - %s", {publicArgument(result.algorithm)});
  // The hash listing is handed to LogArgument::deferred as a function instead of being built here.
  const auto listed = [&] {
    std::string text;
    for (const auto& [id, hash] : result.hashes) text += getName(id) + ":" + hash + " ";
    return text;
  };
  log.debug("      - Hashes     - %s", {publicArgument(LogArgument::deferred(listed))});
  return result;
}
}  // namespace

// The chain check runs only when a master list is given. The tamper check always runs, even after
// the chain check fails, because each check's failure is recorded separately.
void NFCPassportModel::verifyPassport(const std::optional<std::filesystem::path>& masterListURL,
                                      bool useCMSVerification) {
  if (masterListURL) recordFailureOf([&] { validateAndExtractSigningCertificates(*masterListURL); });
  recordFailureOf([&] { ensureReadDataNotBeenTamperedWith(useCMSVerification); });
}

// OpenSSLError and PassiveAuthenticationError are kept as their own types. Anything else is logged
// and wrapped as Unknown, so no exception leaves verifyPassport.
void NFCPassportModel::recordFailureOf(const std::function<void()>& check) {
  try {
    check();
  } catch (const OpenSSLError& error) {
    verificationErrors_.emplace_back(error);
  } catch (const PassiveAuthenticationError& error) {
    verificationErrors_.emplace_back(error);
  } catch (...) {
    // Passive authentication never fails a read: any other error is recorded too.
    ChipLogger::passportReader().error("Passive authentication failed with an unexpected error");
    verificationErrors_.emplace_back(ZUDIvevaravIrarazError::Unknown(std::current_exception()));
  }
}

// The first certificate of the SOD's SignedData; the chain check and both
// signature checks use this one. The SOD decodes its certificates once.
std::shared_ptr<X509Wrapper> NFCPassportModel::signerCertificate() const {
  // Null both when no SOD was read and when the stored group is not a SOD.
  auto sod = std::dynamic_pointer_cast<SOD>(getDataGroup(DataGroupId::SOD));
  if (!sod) sodMissing();
  const auto& certificates = sod->certificates();
  if (certificates.empty()) {
    throw OpenSSLError(OpenSSLError::Kind::UnableToGetX509CertificateFromPKCS7, "No certificate in the SOD");
  }
  return certificates.front();
}

void NFCPassportModel::validateAndExtractSigningCertificates(const std::filesystem::path& masterListURL) {
  // Cleared before anything can throw, so a failed check leaves the passport unsigned.
  passportCorrectlySigned_ = false;
  auto signer = signerCertificate();
  // The signer is recorded before the trust check, so it is available even when that check fails.
  certificateSigningGroups_[CertificateType::documentSigningCertificate] = signer;
  auto issuer = OpenSSLUtils::verifyTrustAndGetIssuerCertificate(*signer, masterListURL);
  // A failed trust check comes back as a value in the variant; it is rethrown so recordFailureOf
  // records it.
  if (auto* failure = std::get_if<OpenSSLError>(&issuer)) throw *failure;
  certificateSigningGroups_[CertificateType::issuerSigningCertificate] =
      std::get<std::shared_ptr<X509Wrapper>>(issuer);
  ChipLogger::passportReader().debug("Passport passed SOD Verification");
  passportCorrectlySigned_ = true;
}

void NFCPassportModel::recordSignatureFailure(const OpenSSLError& error) {
  ChipLogger::passportReader().error("SOD signature not verified - %s", {publicArgument(error.what())});
  verificationErrors_.emplace_back(error);
}

// The signed content when the signature verifies; otherwise the signature
// error is recorded and the unverified content is returned for the hash records.
Bytes NFCPassportModel::verifiedContent(SOD& sod, bool useCMSVerification) {
  // The CMS path checks the SOD body against the signer certificate from signerCertificate; the
  // other path hands the whole SOD to OpenSSLUtils.
  try {
    Bytes content = useCMSVerification
                        ? OpenSSLUtils::verifyAndReturnSODEncapsulatedDataUsingCMS(sod.body(), *signerCertificate())
                        : OpenSSLUtils::verifyAndReturnSODEncapsulatedData(sod);
    // Set only after verification returned without throwing.
    documentSigningCertificateVerified_ = true;
    return content;
  } catch (const OpenSSLError& error) {
    recordSignatureFailure(error);
  } catch (const Error& error) {  // e.g. a digest name no hash function knows
    recordSignatureFailure(OpenSSLError(OpenSSLError::Kind::VerifyAndReturnSODEncapsulatedData, error.what()));
  }
  // The unverified content still goes through the hash comparison, so per-group results are filled
  // in, but passportDataNotTampered_ stays false.
  return sod.getEncapsulatedContent();
}

void NFCPassportModel::ensureReadDataNotBeenTamperedWith(bool useCMSVerification) {
  auto sod = std::dynamic_pointer_cast<SOD>(getDataGroup(DataGroupId::SOD));
  if (!sod) sodMissing();
  // Cleared before verifiedContent, which is the only place in this file that sets it.
  documentSigningCertificateVerified_ = false;
  Bytes content = verifiedContent(*sod, useCMSVerification);
  // Stays false if parsing or comparison throws, because compareHashes throws on any mismatch
  // before the check below is reached.
  passportDataNotTampered_ = false;
  SecurityObjectHashes listed = parseSODSignatureContent(content);
  compareHashes(listed.algorithm, listed.hashes);
  // Matching hashes count only when the content they come from is signed.
  if (documentSigningCertificateVerified_) {
    ChipLogger::passportReader().debug("Passport passed Datagroup Tampering check");
    passportDataNotTampered_ = true;
  }
}

void NFCPassportModel::compareHashes(const std::string& algorithm,
                                     const std::map<DataGroupId, std::string>& sodHashes) {
  std::string errors;
  // Only groups that were read are checked, so a group listed in the SOD but never read is
  // ignored. SOD and COM have no entry in the SOD and are allowed to be missing.
  for (const auto& [id, group] : dataGroupsRead_) {
    auto listed = sodHashes.find(id);
    if (listed == sodHashes.end()) {
      if (id != DataGroupId::SOD && id != DataGroupId::COM) errors += "DataGroup " + getName(id) + " is missing!\n";
      continue;
    }
    // Hashed with the SOD's algorithm and encoded with the same binToHexRep as the SOD values, so
    // the strings compare directly.
    std::string computed = binToHexRep(group->hash(algorithm));
    bool match = computed == listed->second;
    if (!match) {
      errors += getName(id) + " invalid hash:\n  SOD hash:" + listed->second + "\n   Computed hash:" + computed + "\n";
    }
    // Recorded for every listed group, matching or not, so dataGroupHashes_ is filled even when
    // the throw below follows.
    dataGroupHashes_[id] = DataGroupHash{getName(id), listed->second, computed, match};
  }
  // All mismatches and missing groups are gathered first and reported in one InvalidDataGroupHash
  // error.
  if (!errors.empty()) {
    ChipLogger::passportReader().error("HASH ERRORS - %s", {publicArgument(errors)});
    throw PassiveAuthenticationError(PassiveAuthenticationError::Kind::InvalidDataGroupHash, errors);
  }
}

std::map<DataGroupId, Bytes> NFCPassportModel::getHashesForDatagroups(const std::string& hashAlgorythm) const {
  // The keys match the names hashName produces. Any other name returns an empty map rather than
  // throwing.
  static const std::map<std::string, Bytes (*)(ByteView)> functions{{"SHA1", calcSHA1Hash},
                                                                    {"SHA224", calcSHA224Hash},
                                                                    {"SHA256", calcSHA256Hash},
                                                                    {"SHA384", calcSHA384Hash},
                                                                    {"SHA512", calcSHA512Hash}};
  std::map<DataGroupId, Bytes> hashes;
  auto function = functions.find(hashAlgorythm);
  if (function == functions.end()) return hashes;
  for (const auto& [id, group] : dataGroupsRead_) hashes[id] = function->second(group->body());
  return hashes;
}

// The issuer is known only after validateAndExtractSigningCertificates succeeded; otherwise null
// is passed as the issuer. Any Error, including a missing SOD or signer, gives false.
bool NFCPassportModel::hasCertBeenRevoked(const std::filesystem::path& revocationListURL) const {
  try {
    auto signer = signerCertificate();
    auto issuer = certificateSigningGroups_.find(CertificateType::issuerSigningCertificate);
    const X509Wrapper* known = issuer == certificateSigningGroups_.end() ? nullptr : issuer->second.get();
    return OpenSSLUtils::isCertificateRevoked(*signer, known, revocationListURL);
  } catch (const Error&) {
    return false;
  }
}

}  // namespace Quellora
