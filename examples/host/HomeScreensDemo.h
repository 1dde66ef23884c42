#pragma once

#include "ScreenDemo.h"

namespace QuelloraHost {

// The demo home as a host shows it: the logo splash, then IntroHomeView, against a
// running service. Without a tap script of the caller's it makes two runs in one
// process (so that the second finds what the first stored): splash, home, verify,
// the whole flow and the result alert (flow-taps.jsonl) into OUT/verify, then
// splash, home and authenticate (home-authenticate-taps.jsonl) into OUT/authenticate,
// with OUT/index.html leading to both. With one, a single run into OUT. 0 when
// every run ended with one completion.
int runHomeScreensDemo(const ScreenDemoOptions& options);

}  // namespace QuelloraHost
