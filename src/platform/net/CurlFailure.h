#pragma once

#include <string>

#include "platform/net/HTTPError.h"

namespace Quellora::platform {

class TLSContext;

// The error for a failed libcurl transfer, from its result code, its error
// text, what the TLS handshake showed and whether any of a reply had come.
HTTPError curlFailure(int code, const std::string& text, const TLSContext& tls, bool replyStarted);

}  // namespace Quellora::platform
