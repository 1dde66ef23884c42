#pragma once

namespace Quellora::platform {

// The pass-phrase callback (OpenSSL's pem_password_cb) of every PEM read of the kit:
// it gives none, so an encrypted block fails to read rather than OpenSSL asking the
// terminal for a pass phrase and waiting. `asked`, when not null, points to a bool
// that is set: the text held an encrypted block.
inline int refusePassphrase(char*, int, int, void* asked) {
  if (asked) *static_cast<bool*>(asked) = true;
  return -1;
}

}  // namespace Quellora::platform
