#pragma once

#include "ScreenDemo.h"

namespace QuelloraHost {

// Enrols the kit's client certificate with the configured service; false (with a
// message on stderr) when that fails.
bool enrolClientCertificate();

enum class AuthScreens { approval, authenticate };

// With the kit configured for a running service: enrols the client certificate,
// then hosts the approval screen for a test push (approved after a scripted
// biometric success) or the account authentication screen for `member`, and
// writes their frames and index.html. 0 when the outcome is "yes" or a
// successful authentication.
int runAuthScreensDemo(AuthScreens which, const ScreenDemoOptions& options, const char* member);

}  // namespace QuelloraHost
