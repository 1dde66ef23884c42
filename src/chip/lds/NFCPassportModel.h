#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "chip/base/DataGroupId.h"
#include "chip/base/OpenSSLError.h"
#include "chip/base/PassiveAuthenticationError.h"
#include "chip/base/ZUDIvevaravIrarazError.h"
#include "chip/crypto/CertificateType.h"
#include "chip/crypto/X509Wrapper.h"
#include "chip/lds/CardAccess.h"
#include "chip/lds/DataGroup.h"
#include "chip/lds/DataGroupHash.h"
#include "chip/lds/FaceImageInfo.h"
#include "quellora/PassportAuthenticationStatus.h"
#include "platform/imaging/Image.h"

namespace Quellora {

class DataGroup1;
class DataGroup11;
class DataGroup14;
class DataGroup15;
class SOD;

// One failure recorded by passive authentication.
// A failure of passive authentication; an error of any other type arrives as
// ZUDIvevaravIrarazError Unknown wrapping it.
using VerificationError = std::variant<OpenSSLError, PassiveAuthenticationError, ZUDIvevaravIrarazError>;

// The record of one chip read: the decoded files by id, the access-control
// outcomes, and the results of passive and active authentication. Holder
// fields are derived from the files on first read and then kept.
class NFCPassportModel {
 public:
  NFCPassportModel() = default;
  // A model rebuilt from a dump: data-group names (and "AAChallenge",
  // "AASignature") to base64 texts. Entries that do not decode are skipped.
  explicit NFCPassportModel(const std::map<std::string, std::string>& from);
  NFCPassportModel(const NFCPassportModel&) = delete;
  NFCPassportModel& operator=(const NFCPassportModel&) = delete;

  // Derived once from DG1 (and DG11, DG12, DG2, COM); "?" and the like when missing.
  // Setting one stores the value as the derived one.
  const std::string& documentType();
  void setDocumentType(std::string value) { documentType_ = std::move(value); }
  const std::string& documentSubType();
  void setDocumentSubType(std::string value) { documentSubType_ = std::move(value); }
  const std::string& documentNumber();
  void setDocumentNumber(std::string value) { documentNumber_ = std::move(value); }
  const std::string& issuingAuthority();
  void setIssuingAuthority(std::string value) { issuingAuthority_ = std::move(value); }
  const std::string& documentExpiryDate();
  void setDocumentExpiryDate(std::string value) { documentExpiryDate_ = std::move(value); }
  const std::string& dateOfBirth();
  void setDateOfBirth(std::string value) { dateOfBirth_ = std::move(value); }
  const std::string& gender();
  void setGender(std::string value) { gender_ = std::move(value); }
  const std::string& nationality();
  void setNationality(std::string value) { nationality_ = std::move(value); }
  const std::string& lastName();
  void setLastName(std::string value) { lastName_ = std::move(value); }
  const std::string& firstName();
  void setFirstName(std::string value) { firstName_ = std::move(value); }
  const std::string& passportMRZ();
  void setPassportMRZ(std::string value) { passportMRZ_ = std::move(value); }
  const std::optional<std::string>& placeOfBirth();
  void setPlaceOfBirth(std::optional<std::string> value) { placeOfBirth_.emplace(std::move(value)); }
  const std::optional<std::string>& residenceAddress();
  void setResidenceAddress(std::optional<std::string> value) { residenceAddress_.emplace(std::move(value)); }
  const std::optional<std::string>& phoneNumber();
  void setPhoneNumber(std::optional<std::string> value) { phoneNumber_.emplace(std::move(value)); }
  const std::string& personalNumber();
  void setPersonalNumber(std::string value) { personalNumber_ = std::move(value); }
  const std::optional<std::string>& dateOfIssue();
  void setDateOfIssue(std::optional<std::string> value) { dateOfIssue_.emplace(std::move(value)); }
  const std::optional<FaceImageInfo>& faceImageInfo();
  void setFaceImageInfo(std::optional<FaceImageInfo> value) { faceImageInfo_.emplace(std::move(value)); }
  const std::shared_ptr<X509Wrapper>& documentSigningCertificate();
  void setDocumentSigningCertificate(std::shared_ptr<X509Wrapper> value) {
    documentSigningCertificate_ = std::move(value);
  }
  const std::shared_ptr<X509Wrapper>& countrySigningCertificate();
  void setCountrySigningCertificate(std::shared_ptr<X509Wrapper> value) {
    countrySigningCertificate_ = std::move(value);
  }
  const std::string& LDSVersion();
  void setLDSVersion(std::string value) { LDSVersion_ = std::move(value); }
  const std::vector<std::string>& dataGroupsPresent();
  void setDataGroupsPresent(std::vector<std::string> value) { dataGroupsPresent_ = std::move(value); }

  // Computed on every read.
  const std::map<std::string, std::string>* passportDataElements() const;
  // The decoded pictures of DG2 / DG7; none without the group or when its bytes do not decode.
  std::optional<platform::imaging::Image> passportImage() const;
  std::optional<platform::imaging::Image> signatureImage() const;
  bool activeAuthenticationSupported() const;
  bool isPACESupported() const;
  bool isChipAuthenticationSupported() const;

  const std::vector<DataGroupId>& dataGroupsAvailable() const { return dataGroupsAvailable_; }
  void setDataGroupsAvailable(std::vector<DataGroupId> value) { dataGroupsAvailable_ = std::move(value); }
  const std::map<DataGroupId, std::shared_ptr<DataGroup>>& dataGroupsRead() const { return dataGroupsRead_; }
  void setDataGroupsRead(std::map<DataGroupId, std::shared_ptr<DataGroup>> value) {
    dataGroupsRead_ = std::move(value);
  }
  const std::map<DataGroupId, DataGroupHash>& dataGroupHashes() const { return dataGroupHashes_; }
  void setDataGroupHashes(std::map<DataGroupId, DataGroupHash> value) { dataGroupHashes_ = std::move(value); }
  const std::map<CertificateType, std::shared_ptr<X509Wrapper>>& certificateSigningGroups() const {
    return certificateSigningGroups_;
  }
  void setCertificateSigningGroups(std::map<CertificateType, std::shared_ptr<X509Wrapper>> value) {
    certificateSigningGroups_ = std::move(value);
  }

  const std::shared_ptr<CardAccess>& cardAccess() const { return cardAccess_; }
  void setCardAccess(std::shared_ptr<CardAccess> cardAccess) { cardAccess_ = std::move(cardAccess); }
  PassportAuthenticationStatus BACStatus() const { return BACStatus_; }
  void setBACStatus(PassportAuthenticationStatus status) { BACStatus_ = status; }
  PassportAuthenticationStatus PACEStatus() const { return PACEStatus_; }
  void setPACEStatus(PassportAuthenticationStatus status) { PACEStatus_ = status; }
  PassportAuthenticationStatus chipAuthenticationStatus() const { return chipAuthenticationStatus_; }
  void setChipAuthenticationStatus(PassportAuthenticationStatus status) { chipAuthenticationStatus_ = status; }

  // Passive authentication: the signer certificate chains to the master list,
  // the SOD signature verified, every data-group hash matched signed content.
  bool passportCorrectlySigned() const { return passportCorrectlySigned_; }
  void setPassportCorrectlySigned(bool value) { passportCorrectlySigned_ = value; }
  bool documentSigningCertificateVerified() const { return documentSigningCertificateVerified_; }
  void setDocumentSigningCertificateVerified(bool value) { documentSigningCertificateVerified_ = value; }
  bool passportDataNotTampered() const { return passportDataNotTampered_; }
  void setPassportDataNotTampered(bool value) { passportDataNotTampered_ = value; }
  // The chip's answer verified against the DG15 key. On a model rebuilt from a
  // dump this only shows that the stored answer fits the stored challenge: it
  // proves nothing about a chip being present.
  bool activeAuthenticationPassed() const { return activeAuthenticationPassed_; }
  void setActiveAuthenticationPassed(bool value) { activeAuthenticationPassed_ = value; }
  const Bytes& activeAuthenticationChallenge() const { return activeAuthenticationChallenge_; }
  void setActiveAuthenticationChallenge(Bytes value) { activeAuthenticationChallenge_ = std::move(value); }
  const Bytes& activeAuthenticationSignature() const { return activeAuthenticationSignature_; }
  void setActiveAuthenticationSignature(Bytes value) { activeAuthenticationSignature_ = std::move(value); }
  const std::vector<VerificationError>& verificationErrors() const { return verificationErrors_; }
  void setVerificationErrors(std::vector<VerificationError> value) { verificationErrors_ = std::move(value); }

  // Stores a decoded file under `id`, replacing an earlier one; every id but
  // COM and SOD is appended to dataGroupsAvailable.
  void addDataGroup(DataGroupId id, std::shared_ptr<DataGroup> dataGroup);
  std::shared_ptr<DataGroup> getDataGroup(DataGroupId id) const;

  // Data-group names and, when asked and supported, "AAChallenge" and
  // "AASignature", to the base64 of the file bytes.
  std::map<std::string, std::string> dumpPassportData(const std::vector<DataGroupId>& selectedDataGroups,
                                                      bool includeActiveAuthenticationData = false) const;
  // The hash of each file's body by "SHA1" ... "SHA512"; empty for another name.
  std::map<DataGroupId, Bytes> getHashesForDatagroups(const std::string& hashAlgorythm) const;

  // Passive authentication; never throws, failures go to verificationErrors.
  // Without a master list there is no chain check.
  void verifyPassport(const std::optional<std::filesystem::path>& masterListURL, bool useCMSVerification = false);
  // Active authentication of the chip's answer to `challenge`; never throws.
  void verifyActiveAuthentication(const Bytes& challenge, const Bytes& signature);
  // True only when the document signer certificate is revoked by a CRL in
  // the PEM file (certificates in it help to build the chain). The
  // passive-authentication results are left alone.
  bool hasCertBeenRevoked(const std::filesystem::path& revocationListURL) const;

 private:
  template <class T>
  const T* dataGroup(DataGroupId id) const;
  const DataGroup1* dg1() const;
  const DataGroup11* dg11() const;
  const DataGroup14* dg14() const;
  const DataGroup15* dg15() const;
  std::optional<std::string> dg1Element(const std::string& key) const;
  const std::vector<std::string>& names();
  std::shared_ptr<X509Wrapper> signerCertificate() const;

  // Runs one check; its error, if any, goes to verificationErrors.
  void recordFailureOf(const std::function<void()>& check);
  void validateAndExtractSigningCertificates(const std::filesystem::path& masterListURL);
  void ensureReadDataNotBeenTamperedWith(bool useCMSVerification);
  Bytes verifiedContent(SOD& sod, bool useCMSVerification);
  void recordSignatureFailure(const OpenSSLError& error);
  void compareHashes(const std::string& algorithm, const std::map<DataGroupId, std::string>& sodHashes);
  void verifyRsaAnswer(EVP_PKEY* key, const Bytes& challenge, const Bytes& signature);
  void verifyEcAnswer(EVP_PKEY* key, const Bytes& challenge, const Bytes& signature);

  std::optional<std::string> documentType_, documentSubType_, documentNumber_, issuingAuthority_,
      documentExpiryDate_, dateOfBirth_, gender_, nationality_, lastName_, firstName_, passportMRZ_;
  std::optional<std::vector<std::string>> names_;
  std::optional<std::optional<std::string>> placeOfBirth_, residenceAddress_, phoneNumber_, dateOfIssue_;
  std::optional<std::string> personalNumber_;
  std::optional<std::optional<FaceImageInfo>> faceImageInfo_;
  std::optional<std::shared_ptr<X509Wrapper>> documentSigningCertificate_, countrySigningCertificate_;
  std::optional<std::string> LDSVersion_;
  std::optional<std::vector<std::string>> dataGroupsPresent_;

  std::vector<DataGroupId> dataGroupsAvailable_;
  std::map<DataGroupId, std::shared_ptr<DataGroup>> dataGroupsRead_;
  std::map<DataGroupId, DataGroupHash> dataGroupHashes_;
  std::shared_ptr<CardAccess> cardAccess_;
  PassportAuthenticationStatus BACStatus_ = PassportAuthenticationStatus::notDone;
  PassportAuthenticationStatus PACEStatus_ = PassportAuthenticationStatus::notDone;
  PassportAuthenticationStatus chipAuthenticationStatus_ = PassportAuthenticationStatus::notDone;
  bool passportCorrectlySigned_ = false;
  bool documentSigningCertificateVerified_ = false;
  bool passportDataNotTampered_ = false;
  bool activeAuthenticationPassed_ = false;
  Bytes activeAuthenticationChallenge_;
  Bytes activeAuthenticationSignature_;
  std::vector<VerificationError> verificationErrors_;
  std::map<CertificateType, std::shared_ptr<X509Wrapper>> certificateSigningGroups_;
};

}  // namespace Quellora
