#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace Quellora::testing {

// What a child process printed on its controlling terminal, a new pseudo-terminal,
// and then the text `say` returned there. `ended` is false when the child had not
// ended after `limit` (it waited for the terminal, say for a pass phrase): it is
// killed then. Carriage returns the terminal adds are left out.
struct SaidOnATerminal {
  bool ended = false;
  std::string output;
};
SaidOnATerminal sayOnATerminal(const std::function<std::string()>& say,
                               std::chrono::seconds limit = std::chrono::seconds(10));

// Every PEM block of `pem` with the headers of an encrypted block (Proc-Type and
// DEK-Info) after its BEGIN line; the base64 is left as it is.
std::string withEncryptionHeaders(std::string_view pem);

}  // namespace Quellora::testing
