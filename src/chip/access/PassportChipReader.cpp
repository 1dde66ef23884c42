/*
 * Bridges the public PassportChipReader to the internal PassportReader over PC/SC sessions, and
 * flattens a finished passport model into the public PassportChipData. Building the reader checks
 * the master list first through readableMasterList, which throws an Error that carries a reason
 * from refusalOf. read blocks until the chip has been read, then adds a warning whenever no master
 * list was given. cancel ends the scan that is pending.
 */
#include "quellora/PassportChipReader.h"

#include <string>
#include <system_error>
#include <variant>

#include "chip/access/PassportChipReaderImpl.h"
#include "chip/crypto/MasterListTrustStore.h"
#include "chip/lds/DataGroup2.h"
#include "platform/nfc/PcscSessionProvider.h"

namespace Quellora {

namespace {
// read appends this to verificationErrors whenever the reader was built without a master list, so
// a caller can see that no trust anchor was used.
constexpr const char* kNoTrustAnchors =
    "No master list was given: the document signer certificate was not checked against any trust anchor";

// Why a master list gives no trust anchors.
std::string refusalOf(const std::filesystem::path& masterList) {
  // The error_code overload makes a filesystem failure report "does not exist" instead of
  // throwing.
  std::error_code error;
  if (!std::filesystem::exists(masterList, error)) return "does not exist";
  // The file exists here, so the reason names the first broken block by ordinal, label and line,
  // and notes when that block is encrypted.
  if (const auto broken = MasterListTrustStore::brokenBlock(masterList)) {
    return "holds a broken PEM block: block " + std::to_string(broken->ordinal) + " (" + broken->label +
           ") at line " + std::to_string(broken->line) +
           (broken->encrypted ? ", which is encrypted (the kit asks for no pass phrase)" : "");
  }
  return "holds no PEM certificate";
}
}  // namespace

PassportChipData passportChipData(NFCPassportModel& model) {
  PassportChipData data;
  data.documentType = model.documentType();
  data.documentNumber = model.documentNumber();
  data.issuingAuthority = model.issuingAuthority();
  data.nationality = model.nationality();
  data.lastName = model.lastName();
  data.firstName = model.firstName();
  data.dateOfBirth = model.dateOfBirth();
  data.gender = model.gender();
  data.documentExpiryDate = model.documentExpiryDate();
  data.passportMRZ = model.passportMRZ();
  // faceImage is filled only when DG2 was read and is a DataGroup2; otherwise it keeps its
  // default.
  if (auto face = std::dynamic_pointer_cast<DataGroup2>(model.getDataGroup(DataGroupId::DG2))) {
    data.faceImage = face->imageData();
  }
  for (DataGroupId id : model.dataGroupsAvailable()) data.dataGroupsRead.push_back(getName(id));
  data.PACEStatus = model.PACEStatus();
  data.BACStatus = model.BACStatus();
  data.chipAuthenticationStatus = model.chipAuthenticationStatus();
  data.activeAuthenticationSupported = model.activeAuthenticationSupported();
  data.activeAuthenticationPassed = model.activeAuthenticationPassed();
  data.passportCorrectlySigned = model.passportCorrectlySigned();
  data.documentSigningCertificateVerified = model.documentSigningCertificateVerified();
  data.passportDataNotTampered = model.passportDataNotTampered();
  // The one visitor takes const Error&, so every alternative of VerificationError converts to
  // Error, and only its what() text is kept.
  for (const VerificationError& error : model.verificationErrors()) {
    data.verificationErrors.push_back(std::visit([](const Error& e) { return std::string(e.what()); }, error));
  }
  return data;
}

// Throws only when a path is given and MasterListTrustStore::forFile rejects it; an absent list
// passes through as absent.
std::optional<std::filesystem::path> readableMasterList(std::optional<std::filesystem::path> masterList) {
  if (masterList && !MasterListTrustStore::forFile(*masterList)) {
    throw Error("PassportChipReader: the master list " + masterList->string() + " " + refusalOf(*masterList));
  }
  return masterList;
}

// Delegates to the Impl constructor with a PC/SC session provider; the constructor that takes an
// Impl accepts any other source of chips.
PassportChipReader::PassportChipReader(std::optional<std::filesystem::path> masterList)
    : PassportChipReader(
          std::make_unique<Impl>(std::move(masterList), std::make_shared<platform::PcscSessionProvider>())) {}

PassportChipReader::PassportChipReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

PassportChipReader::~PassportChipReader() = default;

// Asks the session provider on every call, so the answer follows the readers attached at that
// moment.
bool PassportChipReader::readerAvailable() const { return impl_->sessions->readingAvailable(); }

// Blocks until the read completes; any exception from readPassport reaches the caller unchanged.
PassportChipData PassportChipReader::read(const std::string& mrzKey) {
  PassportChipData data = passportChipData(*impl_->reader.readPassport(mrzKey));
  if (!impl_->hasTrustAnchors) data.verificationErrors.emplace_back(kNoTrustAnchors);
  return data;
}

void PassportChipReader::cancel() { impl_->reader.cancelScan(); }

}  // namespace Quellora
