#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "platform/imaging/Image.h"

namespace Quellora {

// One captured picture of a document side or passport page, with the
// orientation under which its pixels are read. The fields may be written and
// read from different threads.
class ScannedImage {
 public:
  ScannedImage() = default;
  virtual ~ScannedImage() = default;
  ScannedImage(const ScannedImage&) = delete;
  ScannedImage& operator=(const ScannedImage&) = delete;

  virtual std::optional<platform::imaging::Image> capturedImage() const;
  virtual void setCapturedImage(std::optional<platform::imaging::Image> image);
  virtual std::optional<platform::imaging::Orientation> exitOrientation() const;
  virtual void setExitOrientation(std::optional<platform::imaging::Orientation> orientation);

  // The stored pixels as standard base64 (orientation not applied); absent
  // without a picture or when encoding fails. The "extracted" PNG is the whole picture.
  virtual std::optional<std::string> base64PNG() const;
  virtual std::optional<std::string> base64PNGExtracted() const;
  // JPEG at full quality.
  virtual std::optional<std::string> base64JPEGExtracted() const;

 private:
  mutable std::mutex mutex_;
  std::optional<platform::imaging::Image> capturedImage_;
  std::optional<platform::imaging::Orientation> exitOrientation_;
};

}  // namespace Quellora
