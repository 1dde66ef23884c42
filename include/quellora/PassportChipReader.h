#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quellora/Bytes.h"
#include "quellora/Error.h"
#include "quellora/Export.h"
#include "quellora/PassportAuthenticationStatus.h"

namespace Quellora {

// What one read of a passport chip found.
struct PassportChipData {
  // The holder and the document, from the chip's DG1 (names from DG11 when the
  // chip has it): the machine-readable zone's texts, dates as YYMMDD, "?" when
  // the chip did not give the field.
  std::string documentType;
  std::string documentNumber;
  std::string issuingAuthority;
  std::string nationality;
  std::string lastName;
  std::string firstName;
  std::string dateOfBirth;
  std::string gender;
  std::string documentExpiryDate;
  std::string passportMRZ;
  // DG2's face image as the chip holds it (JPEG or JPEG 2000), when read.
  std::optional<Bytes> faceImage;
  // Names of the data groups read ("DG1", "DG2", ...), in reading order.
  std::vector<std::string> dataGroupsRead;

  // Access control: how the reader opened the chip. PACE is tried first; BAC
  // runs when PACE is not offered or fails (or to recover from a chip error).
  PassportAuthenticationStatus PACEStatus = PassportAuthenticationStatus::notDone;
  PassportAuthenticationStatus BACStatus = PassportAuthenticationStatus::notDone;
  // Chip authentication: success means the chip proved it holds the private
  // key of the DG14 public key and every data group after it was read under
  // the keys that proof set up; with passive authentication passed, the chip
  // is not a copy. notDone when the chip does not offer it.
  PassportAuthenticationStatus chipAuthenticationStatus = PassportAuthenticationStatus::notDone;
  // Active authentication: the chip signed a fresh challenge with the private
  // key of its DG15 public key (the older anti-cloning proof).
  bool activeAuthenticationSupported = false;
  bool activeAuthenticationPassed = false;

  // Passive authentication, the issuer's signature over the data:
  // the document signer certificate chains to a country signing certificate
  // of the master list (always false without a master list);
  bool passportCorrectlySigned = false;
  // the security object's (SOD's) signature verifies with that certificate;
  bool documentSigningCertificateVerified = false;
  // every data group read hashes to the value the signed SOD lists.
  bool passportDataNotTampered = false;
  // Why a passive-authentication check failed, one text per failure.
  std::vector<std::string> verificationErrors;
};

// Reads passport chips (ICAO 9303) on the machine's PC/SC readers, through
// pcscd. One read at a time.
class QUELLORA_API PassportChipReader {
 public:
  // `masterList`: a PEM file of trusted country signing (CSCA) certificates; a
  // path that does not exist, a file that holds no certificate or a broken PEM
  // block (named by its number and line) throws Quellora::Error. Without one no
  // chain is checked, and every read's verificationErrors says that no trust
  // anchors were given.
  explicit PassportChipReader(std::optional<std::filesystem::path> masterList = std::nullopt);
  ~PassportChipReader();
  PassportChipReader(const PassportChipReader&) = delete;
  PassportChipReader& operator=(const PassportChipReader&) = delete;

  // True when pcscd lists at least one reader.
  bool readerAvailable() const;
  // Waits for a passport on the reader and reads it. `mrzKey`: the document
  // number, date of birth and date of expiry of the machine-readable zone,
  // each followed by its check digit. Throws Quellora::Error when the read
  // fails: wrong key, chip removed, no reader, cancelled.
  PassportChipData read(const std::string& mrzKey);
  // From another thread: ends a read in progress, which then throws.
  void cancel();

  // The kit's own construction, over another source of chips.
  struct Impl;
  explicit PassportChipReader(std::unique_ptr<Impl> impl);

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace Quellora
