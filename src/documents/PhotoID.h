#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "capture/DetectedObject.h"
#include "capture/Document.h"
#include "capture/ImageAnalyzer.h"
#include "capture/ReadDocument.h"
#include "capture/ScannedImage.h"
#include "documents/PhotoIDLicence.h"
#include "platform/camera/CameraTypes.h"

namespace Quellora {

class DocumentReader;

// The state ID road's document record: the front and back frames, whether
// each passed its validation, the front's text reading and the licence fields
// of the back's barcode. The frame queue validates while the main queue hands
// over barcode text and the face flag: every accessor takes the record's lock,
// and a barcode's fields and its processed flag change together.
class PhotoID : public Document {
 public:
  using TimePoint = std::chrono::system_clock::time_point;

  static constexpr platform::camera::Position cameraPosition = platform::camera::Position::back;
  static constexpr double minimumIDCoverage = 0.3;

  explicit PhotoID(std::string documentType = "PhotoID");

  // The record the capture screens, the camera engine and the verification share.
  static PhotoID& shared();

  // PDF417 until a barcode has been handed over, then face until the camera
  // has reported one.
  std::vector<MetadataObjectType> desiredMetadataObjectTypes() const override;
  Overlay overlay() const override;
  // Not used on a state ID (the sides have their own validators): empty.
  std::string validate() override;
  // The AAMVA text of the back's barcode: replaces every licence field with
  // what the text holds and marks the barcode processed, in one step.
  void processBarcodeData(const std::string& barcodeData) override;

  // One frame of each side: "Valid" or the hint for the user.
  std::string frontValidate();
  std::string backValidate();
  // The area (share of the frame) of the largest "Document" box; 0 without one.
  static double calculateIDCoverage(const std::optional<std::vector<DetectedObject>>& detectedObjects);

  // Codes of the front text that does not match the barcode: 4 (data
  // missing), 5 last name, 6 first name, 7 licence number, 8 dates.
  std::vector<int> validateBarcodeToOCR() const;
  static bool lastNameMatches(const std::vector<std::string>& extractedText, const std::string& lastName);
  static bool firstNameMatches(const std::vector<std::string>& extractedText, const std::string& firstName);
  static bool driversLicenseNumberMatches(const std::vector<std::string>& extractedText,
                                          const std::string& licenseNumber);
  static bool datesMatch(const std::vector<std::string>& extractedText, const std::vector<std::string>& extractedDates,
                         TimePoint issueDate, TimePoint birthDate, TimePoint experationDate);
  // Two digits, slash, two digits, slash, four digits; or eight digits.
  static bool isValidDate(const std::string& input);

  static std::optional<std::string> getDriversLicenseNumber(std::string_view from);
  static std::optional<TimePoint> parseDate(std::string_view fromString);
  static std::optional<TimePoint> convertStringToDate(std::string_view dateString, std::string_view format);
  static std::optional<std::string> convertDateToString(const std::optional<TimePoint>& date, std::string_view format);

  std::shared_ptr<ScannedImage> frontScan() const;
  void setFrontScan(std::shared_ptr<ScannedImage> scan);
  std::shared_ptr<ScannedImage> backScan() const;
  void setBackScan(std::shared_ptr<ScannedImage> scan);
  std::shared_ptr<ImageAnalyzer> imageAnalyzer() const;
  void setImageAnalyzer(std::shared_ptr<ImageAnalyzer> analyzer);
  std::shared_ptr<DocumentReader> documentReader() const;
  void setDocumentReader(std::shared_ptr<DocumentReader> reader);
  std::optional<ReadDocument> readDocument() const;
  void setReadDocument(std::optional<ReadDocument> reading);
  bool frontValid() const;
  void setFrontValid(bool valid);
  bool backValid() const;
  void setBackValid(bool valid);
  std::optional<std::string> oktaId() const;
  void setOktaId(std::optional<std::string> id);

  // The licence fields as they stand, all at once.
  PhotoIDLicence licence() const;
  void setLicence(PhotoIDLicence licence);
  std::optional<std::string> driversLicenseNumber() const;
  std::optional<std::string> firstName() const;
  std::optional<std::string> middleName() const;
  std::optional<std::string> lastName() const;
  std::optional<TimePoint> dateOfBirth() const;
  std::optional<TimePoint> dateOfIssue() const;
  std::optional<TimePoint> dateOfExpiration() const;

  // Clears the scans, the validity flags, the barcode and face flags, the
  // text reading and every licence field, and takes a new image analyzer;
  // keeps the document type, the document reader and the Okta id.
  void reset();

 private:
  // The back's barcode state, read in one step.
  struct BarcodeState {
    bool processed = false;
    bool hasNumber = false;
  };
  BarcodeState barcodeState() const;
  // Answers the frame's barcode step: empty when the barcode is read.
  std::optional<std::string> checkBarcode(const std::vector<DetectedObject>& objects);

  mutable std::mutex mutex_;
  std::shared_ptr<ScannedImage> frontScan_;
  std::shared_ptr<ScannedImage> backScan_;
  std::shared_ptr<ImageAnalyzer> imageAnalyzer_;
  std::shared_ptr<DocumentReader> documentReader_;
  std::optional<ReadDocument> readDocument_;
  bool frontValid_ = false;
  bool backValid_ = false;
  std::optional<std::string> oktaId_;
  PhotoIDLicence licence_;
};

// Preprocessing kinds of a barcode detection strategy; nothing uses them yet.
enum class BarcodePreprocessingType { standard, lowLight, highContrast, noiseReduction, aggressive };

// A named barcode detection strategy; nothing uses it yet.
struct BarcodeDetectionStrategy {
  const std::string description;
  const BarcodePreprocessingType preprocessing;
};

}  // namespace Quellora
