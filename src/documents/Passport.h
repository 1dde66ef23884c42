#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "capture/DetectedObject.h"
#include "capture/DocumentReader.h"
#include "capture/Document.h"
#include "capture/ImageAnalyzer.h"
#include "capture/ScannedImage.h"
#include "documents/PassportMRZData.h"
#include "platform/camera/CameraTypes.h"
#include "platform/imaging/Image.h"

namespace Quellora {

class NFCPassportModel;

// The passport road's document record: the data-page frame, the MRZ read from
// it, the remaining page text, the chip read and the data-page fields taken
// from the chip, and the count of failed chip reads. The shared record is
// written on the main queue and read by the chip screen's work: every accessor
// takes the record's lock.
class Passport : public Document {
 public:
  using TimePoint = std::chrono::system_clock::time_point;

  static constexpr platform::camera::Position cameraPosition = platform::camera::Position::back;
  static constexpr int maxNFCRetries = 3;

  explicit Passport(std::string documentType = "Passport");

  // The record the screens and the verification service share.
  static Passport& shared();

  // The face kind until the camera has reported a face, then nothing.
  std::vector<MetadataObjectType> desiredMetadataObjectTypes() const override;
  Overlay overlay() const override;
  // The page text, the MRZ and the chip agree: "Valid", or the message of the
  // last check that failed (the chip data is then copied into the record).
  std::string validate() override;

  // The data-page frame of `passportScan`: "Valid" once its faces, document,
  // quality, MRZ check digits and framing pass, else the hint for the user.
  // Writes `extractedTextMinusMRZ` and `passportMRZData` once two MRZ lines are chosen.
  std::string passportValidateForNFCScan();
  // "Passport scan is not available. " without a scanned image, else the above.
  std::string validateForNFCScan();

  std::shared_ptr<ScannedImage> passportScan() const;
  void setPassportScan(std::shared_ptr<ScannedImage> scan);
  std::optional<platform::imaging::Image> enhancedMRZImage() const;
  std::optional<std::vector<std::string>> extractedTextMinusMRZ() const;
  void setExtractedTextMinusMRZ(std::optional<std::vector<std::string>> lines);
  std::shared_ptr<ImageAnalyzer> imageAnalyzer() const;
  void setImageAnalyzer(std::shared_ptr<ImageAnalyzer> analyzer);
  // Reserved for the page's text reader; nothing sets it but a caller, reset() keeps it.
  std::shared_ptr<DocumentReader> documentReader() const;
  void setDocumentReader(std::shared_ptr<DocumentReader> reader);
  std::optional<platform::imaging::Image> passportImage() const;
  std::optional<PassportMRZData> passportMRZData() const;
  void setPassportMRZData(std::optional<PassportMRZData> mrz);
  std::shared_ptr<NFCPassportModel> passportRFIDData() const;
  void setPassportRFIDData(std::shared_ptr<NFCPassportModel> model);
  int nfcRetryCount() const;
  void setNfcRetryCount(int count);

  // The data-page fields, filled from the chip by validate().
  std::string documentNumber() const;
  std::string surname() const;
  std::string givenNames() const;
  std::string nationality() const;
  TimePoint dateOfBirth() const;
  std::string gender() const;
  std::string placeOfBirth() const;
  TimePoint dateOfIssue() const;
  TimePoint dateOfExpiry() const;
  std::string authority() const;
  std::optional<platform::imaging::Image> passportRFIDImage() const;

  // Clears the scan, the data-page fields and the retry count and takes a new
  // image analyzer; keeps the MRZ,
  // the page text and the chip read.
  void reset();
  void resetNFCRetryCount();
  // Counts one failed chip read; true once the limit is reached.
  bool incrementNFCRetryCount();
  bool hasExhaustedNFCRetries() const;

  // The comparison of validate(), without the copy from the chip.
  std::string passportValidate();
  bool passportNumberMatches() const;
  bool lastNameMatches() const;
  bool givenNameMatches() const;
  // Every page date (yyyyMMdd) is one of the chip's issue, expiry and birth dates.
  bool datesMatch(const std::vector<std::string>& extractedDates) const;
  // The text begins like "12 MAR 2020".
  static bool isValidDate(const std::string& input);
  // Copies the chip's fields into the data-page fields ("blank" for missing ones).
  void populatePassport();

  struct MRZFormatCheck {
    bool isValid = false;
    std::string message;
    bool operator==(const MRZFormatCheck&) const = default;
  };
  // The photo's two best MRZ candidates among its last ten lines: "MRZ aligned"
  // when both hold "<" and 30 characters (no check digits), "Valid MRZ format"
  // for two 44-character lines that parse valid, else a hint.
  static MRZFormatCheck validateMRZFormat(const platform::imaging::Image& image,
                                          platform::imaging::Orientation orientation = platform::imaging::Orientation::up);

  // The first "Document" object's area, edge margins and aspect ratio: the hint
  // for the user, or absent when the frame passes. Faces are only logged.
  static std::optional<std::string> validatePassportFramingAndStability(
      const std::vector<DetectedObject>& detectedObjects, const platform::imaging::Image& capturedImage);

 private:
  struct Candidate {
    std::string line;
    int score = 0;
  };
  // The last six lines, repaired and scored for the country the page suggests.
  static std::vector<Candidate> enhancedMRZScoring(const std::vector<std::string>& lines,
                                                   const platform::imaging::Image& passportImage);

  struct DataPage {
    std::string documentNumber, surname, givenNames, nationality;
    TimePoint dateOfBirth;
    std::string gender, placeOfBirth;
    TimePoint dateOfIssue, dateOfExpiry;
    std::string authority;
    std::optional<platform::imaging::Image> passportRFIDImage;
  };
  static DataPage freshDataPage();

  mutable std::mutex mutex_;
  std::shared_ptr<ScannedImage> passportScan_;
  std::optional<platform::imaging::Image> enhancedMRZImage_;
  std::optional<std::vector<std::string>> extractedTextMinusMRZ_;
  std::shared_ptr<ImageAnalyzer> imageAnalyzer_;
  std::shared_ptr<DocumentReader> documentReader_;
  std::optional<platform::imaging::Image> passportImage_;
  std::optional<PassportMRZData> passportMRZData_;
  std::shared_ptr<NFCPassportModel> passportRFIDData_;
  int nfcRetryCount_ = 0;
  DataPage dataPage_;
};

}  // namespace Quellora
