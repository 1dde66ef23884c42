/*
 * One shared imaging log, made on first use, and an error line for a refused picture unless a stop
 * has been requested.
 */
#include "platform/imaging/ImagingLog.h"

namespace Quellora::platform::imaging {

const OSLog& imagingLog() {
  static const OSLog log("com.quellora.platform", "imaging");
  return log;
}

void logRefusal(const std::string& reason, const std::stop_token& stop) {
  if (!stop.stop_requested()) imagingLog().log(OSLogType::error, "Picture refused: " + reason);
}

}  // namespace Quellora::platform::imaging
