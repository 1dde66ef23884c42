/*
 * Holds the state of one passport scan behind one mutex, with a process-wide instance from
 * shared(). That state is the scan, MRZ record, chip model, extracted text, analyzer, reader,
 * data-page fields and NFC retry counter. Each accessor locks mutex_ and returns a value or shared
 * pointer, so callers never keep references into the guarded state. reset starts a new scan but
 * keeps the chip photo, and the retry methods count NFC attempts against maxNFCRetries.
 */
#include "documents/Passport.h"

#include "chip/lds/NFCPassportModel.h"
#include "platform/Services.h"
#include "platform/foundation/Clock.h"
#include "quellora/LogManager.h"

namespace Quellora {

namespace {
constexpr std::string_view kSource = "Passport";
}  // namespace

Passport::Passport(std::string documentType)
    : Document(std::move(documentType)), imageAnalyzer_(std::make_shared<ImageAnalyzer>()), dataPage_(freshDataPage()) {}

Passport& Passport::shared() {
  // Allocated once and never deleted, so the reference stays valid until the process ends; a
  // function-local static is initialised once even under concurrent first calls.
  static Passport* passport = new Passport("Passport");
  return *passport;
}

Passport::DataPage Passport::freshDataPage() {
  // A fresh page sets birth, issue and expiry dates to the platform clock's current time.
  const TimePoint now = platform::Services::current().clock()->now();
  DataPage page;
  page.dateOfBirth = page.dateOfIssue = page.dateOfExpiry = now;
  return page;
}

std::vector<MetadataObjectType> Passport::desiredMetadataObjectTypes() const {
  // Face metadata is requested only until metadataFaceDetected reports a face, after which the
  // list is empty.
  if (metadataFaceDetected()) return {};
  return {MetadataObjectType::face};
}

Overlay Passport::overlay() const { return Overlay{-290, 540, -160, 290}; }

std::shared_ptr<ScannedImage> Passport::passportScan() const {
  std::lock_guard lock(mutex_);
  return passportScan_;
}

void Passport::setPassportScan(std::shared_ptr<ScannedImage> scan) {
  std::lock_guard lock(mutex_);
  passportScan_ = std::move(scan);
}

std::optional<platform::imaging::Image> Passport::enhancedMRZImage() const {
  std::lock_guard lock(mutex_);
  return enhancedMRZImage_;
}

std::optional<std::vector<std::string>> Passport::extractedTextMinusMRZ() const {
  std::lock_guard lock(mutex_);
  return extractedTextMinusMRZ_;
}

void Passport::setExtractedTextMinusMRZ(std::optional<std::vector<std::string>> lines) {
  std::lock_guard lock(mutex_);
  extractedTextMinusMRZ_ = std::move(lines);
}

std::shared_ptr<ImageAnalyzer> Passport::imageAnalyzer() const {
  std::lock_guard lock(mutex_);
  return imageAnalyzer_;
}

void Passport::setImageAnalyzer(std::shared_ptr<ImageAnalyzer> analyzer) {
  std::lock_guard lock(mutex_);
  imageAnalyzer_ = std::move(analyzer);
}

std::shared_ptr<DocumentReader> Passport::documentReader() const {
  std::lock_guard lock(mutex_);
  return documentReader_;
}

void Passport::setDocumentReader(std::shared_ptr<DocumentReader> reader) {
  std::lock_guard lock(mutex_);
  documentReader_ = std::move(reader);
}

std::optional<platform::imaging::Image> Passport::passportImage() const {
  std::lock_guard lock(mutex_);
  return passportImage_;
}

std::optional<PassportMRZData> Passport::passportMRZData() const {
  std::lock_guard lock(mutex_);
  return passportMRZData_;
}

void Passport::setPassportMRZData(std::optional<PassportMRZData> mrz) {
  std::lock_guard lock(mutex_);
  passportMRZData_ = std::move(mrz);
}

std::shared_ptr<NFCPassportModel> Passport::passportRFIDData() const {
  std::lock_guard lock(mutex_);
  return passportRFIDData_;
}

void Passport::setPassportRFIDData(std::shared_ptr<NFCPassportModel> model) {
  std::lock_guard lock(mutex_);
  passportRFIDData_ = std::move(model);
}

int Passport::nfcRetryCount() const {
  std::lock_guard lock(mutex_);
  return nfcRetryCount_;
}

void Passport::setNfcRetryCount(int count) {
  std::lock_guard lock(mutex_);
  nfcRetryCount_ = count;
}

std::string Passport::documentNumber() const {
  std::lock_guard lock(mutex_);
  return dataPage_.documentNumber;
}

std::string Passport::surname() const {
  std::lock_guard lock(mutex_);
  return dataPage_.surname;
}

std::string Passport::givenNames() const {
  std::lock_guard lock(mutex_);
  return dataPage_.givenNames;
}

std::string Passport::nationality() const {
  std::lock_guard lock(mutex_);
  return dataPage_.nationality;
}

Passport::TimePoint Passport::dateOfBirth() const {
  std::lock_guard lock(mutex_);
  return dataPage_.dateOfBirth;
}

std::string Passport::gender() const {
  std::lock_guard lock(mutex_);
  return dataPage_.gender;
}

std::string Passport::placeOfBirth() const {
  std::lock_guard lock(mutex_);
  return dataPage_.placeOfBirth;
}

Passport::TimePoint Passport::dateOfIssue() const {
  std::lock_guard lock(mutex_);
  return dataPage_.dateOfIssue;
}

Passport::TimePoint Passport::dateOfExpiry() const {
  std::lock_guard lock(mutex_);
  return dataPage_.dateOfExpiry;
}

std::string Passport::authority() const {
  std::lock_guard lock(mutex_);
  return dataPage_.authority;
}

std::optional<platform::imaging::Image> Passport::passportRFIDImage() const {
  std::lock_guard lock(mutex_);
  return dataPage_.passportRFIDImage;
}

// The fresh page and analyzer are built before locking, so the clock call and allocation happen
// outside mutex_. Under the lock it clears the scan, swaps the analyzer, replaces the page and
// zeroes the retry count. The MRZ record, chip model, extracted text, reader and images keep their
// values.
void Passport::reset() {
  DataPage fresh = freshDataPage();
  auto analyzer = std::make_shared<ImageAnalyzer>();
  std::lock_guard lock(mutex_);
  passportScan_.reset();
  imageAnalyzer_ = std::move(analyzer);
  // Moves the old chip photo into the new page so it survives the reset.
  fresh.passportRFIDImage = std::move(dataPage_.passportRFIDImage);
  dataPage_ = std::move(fresh);
  nfcRetryCount_ = 0;
}

void Passport::resetNFCRetryCount() {
  // setNfcRetryCount takes the lock itself, and logging happens after it is released.
  setNfcRetryCount(0);
  logDebug("NFC retry count reset to 0", kSource);
}

bool Passport::incrementNFCRetryCount() {
  int count = 0;
  {
    std::lock_guard lock(mutex_);
    // Increments under the lock but logs outside it, so mutex_ is never held while logging.
    count = ++nfcRetryCount_;
  }
  logDebug("NFC retry count incremented to " + std::to_string(count) + "/" + std::to_string(maxNFCRetries), kSource);
  // True on the attempt that reaches maxNFCRetries and on every later one.
  return count >= maxNFCRetries;
}

// Goes through nfcRetryCount, which takes the lock once.
bool Passport::hasExhaustedNFCRetries() const { return nfcRetryCount() >= maxNFCRetries; }

}  // namespace Quellora
