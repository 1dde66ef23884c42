#pragma once

#include <string>

#include "platform/net/HTTPError.h"

namespace Quellora::platform {

class TLSContext;

// The error for a failed libcurl transfer, from its result code, its error
// text and what the TLS handshake showed.
HTTPError curlFailure(int code, const std::string& text, const TLSContext& tls);

}  // namespace Quellora::platform
