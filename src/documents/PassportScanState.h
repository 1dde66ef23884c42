#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "capture/ScannedImage.h"
#include "documents/PassportMRZData.h"

namespace Quellora {

// The best result of a passport scan so far, for a user that shares it between
// threads: that user holds `lock` around its reads and writes.
struct PassportScanState {
  std::mutex lock;
  std::optional<PassportMRZData> bestMRZData;
  std::shared_ptr<ScannedImage> bestPassportScan;
  bool isProcessingValid = false;
};

}  // namespace Quellora
