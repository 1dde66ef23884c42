#pragma once

#include <stop_token>
#include <string>

#include "platform/log/OSLog.h"

namespace Quellora::platform::imaging {

// The picture codecs' log.
const OSLog& imagingLog();

// Logs why a picture was not decoded, in one error line: "Picture refused: "
// and `reason`, the check that refused it with its figures (never the
// picture's bytes). Nothing once `stop` is requested: a stop is the caller's.
void logRefusal(const std::string& reason, const std::stop_token& stop);

}  // namespace Quellora::platform::imaging
