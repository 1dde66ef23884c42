/*
 * Implements the PhotoID record: one process-wide instance, a fresh image analyzer at construction
 * and at each reset, and state shared between threads behind mutex_. Each getter and setter here
 * takes mutex_ for its field and hands back a copy, so a shared_ptr getter returns a pointer to
 * the same shared object. Barcode text is parsed by AAMVABarcode and stored together with the
 * processed flag, which the metadata types and the back's barcode check read to decide what to
 * detect next. The date and licence-number helpers only forward to shared helpers.
 */
#include "documents/PhotoID.h"

#include "documents/AAMVABarcode.h"
#include "sdk/DateFormat.h"

namespace Quellora {

// Because it starts with its own analyzer, imageAnalyzer() stays non-null until a caller sets it
// to null.
PhotoID::PhotoID(std::string documentType)
    : Document(std::move(documentType)), imageAnalyzer_(std::make_shared<ImageAnalyzer>()) {}

// The static is built only once, even when several threads make the first call together.
PhotoID& PhotoID::shared() {
  static PhotoID* photoID = new PhotoID("PhotoID");  // lives to the end of the process
  return *photoID;
}

// Example: before a barcode and a face, both types; with a barcode but no face, only face; with
// both, an empty list.
std::vector<MetadataObjectType> PhotoID::desiredMetadataObjectTypes() const {
  std::vector<MetadataObjectType> types;
  if (!barcodeProcessed()) types.push_back(MetadataObjectType::pdf417);
  if (!metadataFaceDetected()) types.push_back(MetadataObjectType::face);
  return types;
}

Overlay PhotoID::overlay() const { return Overlay{-270, 385, -125, 226}; }

std::string PhotoID::validate() { return {}; }

void PhotoID::processBarcodeData(const std::string& barcodeData) {
  // The text is parsed before locking, so the lock covers only the swap; the licence is replaced
  // whole, so a field missing from this text becomes empty.
  PhotoIDLicence parsed = AAMVABarcode::parse(barcodeData);
  std::lock_guard lock(mutex_);
  licence_ = std::move(parsed);
  setBarcodeProcessed(true);
}

PhotoID::BarcodeState PhotoID::barcodeState() const {
  std::lock_guard lock(mutex_);
  // hasNumber is true only when the last parsed text gave a licence number.
  return {barcodeProcessed(), licence_.driversLicenseNumber.has_value()};
}

std::optional<std::string> PhotoID::getDriversLicenseNumber(std::string_view from) {
  return AAMVABarcode::getDriversLicenseNumber(from);
}

std::optional<PhotoID::TimePoint> PhotoID::parseDate(std::string_view fromString) {
  return AAMVABarcode::parseDate(fromString);
}

std::optional<PhotoID::TimePoint> PhotoID::convertStringToDate(std::string_view dateString, std::string_view format) {
  return Quellora::convertStringToDate(dateString, format);
}

std::optional<std::string> PhotoID::convertDateToString(const std::optional<TimePoint>& date, std::string_view format) {
  return Quellora::convertDateToString(date, format);
}

std::shared_ptr<ScannedImage> PhotoID::frontScan() const {
  std::lock_guard lock(mutex_);
  return frontScan_;
}

void PhotoID::setFrontScan(std::shared_ptr<ScannedImage> scan) {
  std::lock_guard lock(mutex_);
  frontScan_ = std::move(scan);
}

std::shared_ptr<ScannedImage> PhotoID::backScan() const {
  std::lock_guard lock(mutex_);
  return backScan_;
}

void PhotoID::setBackScan(std::shared_ptr<ScannedImage> scan) {
  std::lock_guard lock(mutex_);
  backScan_ = std::move(scan);
}

std::shared_ptr<ImageAnalyzer> PhotoID::imageAnalyzer() const {
  std::lock_guard lock(mutex_);
  return imageAnalyzer_;
}

void PhotoID::setImageAnalyzer(std::shared_ptr<ImageAnalyzer> analyzer) {
  std::lock_guard lock(mutex_);
  imageAnalyzer_ = std::move(analyzer);
}

std::shared_ptr<DocumentReader> PhotoID::documentReader() const {
  std::lock_guard lock(mutex_);
  return documentReader_;
}

void PhotoID::setDocumentReader(std::shared_ptr<DocumentReader> reader) {
  std::lock_guard lock(mutex_);
  documentReader_ = std::move(reader);
}

std::optional<ReadDocument> PhotoID::readDocument() const {
  std::lock_guard lock(mutex_);
  return readDocument_;
}

void PhotoID::setReadDocument(std::optional<ReadDocument> reading) {
  std::lock_guard lock(mutex_);
  readDocument_ = std::move(reading);
}

bool PhotoID::frontValid() const {
  std::lock_guard lock(mutex_);
  return frontValid_;
}

void PhotoID::setFrontValid(bool valid) {
  std::lock_guard lock(mutex_);
  frontValid_ = valid;
}

bool PhotoID::backValid() const {
  std::lock_guard lock(mutex_);
  return backValid_;
}

void PhotoID::setBackValid(bool valid) {
  std::lock_guard lock(mutex_);
  backValid_ = valid;
}

std::optional<std::string> PhotoID::oktaId() const {
  std::lock_guard lock(mutex_);
  return oktaId_;
}

void PhotoID::setOktaId(std::optional<std::string> id) {
  std::lock_guard lock(mutex_);
  oktaId_ = std::move(id);
}

PhotoIDLicence PhotoID::licence() const {
  std::lock_guard lock(mutex_);
  return licence_;
}

void PhotoID::setLicence(PhotoIDLicence licence) {
  std::lock_guard lock(mutex_);
  licence_ = std::move(licence);
}

// Each getter copies the whole licence under the lock, so two getter calls may see two different
// barcodes; read licence() once to get a matching set.
std::optional<std::string> PhotoID::driversLicenseNumber() const { return licence().driversLicenseNumber; }
std::optional<std::string> PhotoID::firstName() const { return licence().firstName; }
std::optional<std::string> PhotoID::middleName() const { return licence().middleName; }
std::optional<std::string> PhotoID::lastName() const { return licence().lastName; }
std::optional<PhotoID::TimePoint> PhotoID::dateOfBirth() const { return licence().dateOfBirth; }
std::optional<PhotoID::TimePoint> PhotoID::dateOfIssue() const { return licence().dateOfIssue; }
std::optional<PhotoID::TimePoint> PhotoID::dateOfExpiration() const { return licence().dateOfExpiration; }

void PhotoID::reset() {
  // Built before the lock is taken, so the new analyzer is constructed outside mutex_.
  auto analyzer = std::make_shared<ImageAnalyzer>();
  std::lock_guard lock(mutex_);
  // Everything is cleared under one lock, so no reader sees a half-reset record.
  frontScan_.reset();
  backScan_.reset();
  frontValid_ = false;
  backValid_ = false;
  setBarcodeProcessed(false);
  imageAnalyzer_ = std::move(analyzer);
  readDocument_.reset();
  licence_ = {};
  setMetadataFaceDetected(false);
}

}  // namespace Quellora
