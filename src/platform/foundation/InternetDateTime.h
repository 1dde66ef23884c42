#pragma once

#include <string>

#include "platform/foundation/Clock.h"

namespace Quellora::platform {

// The time as RFC 3339 text in UTC with milliseconds: "2024-05-01T12:00:00.123Z".
std::string internetDateTime(TimePoint time);

}  // namespace Quellora::platform
