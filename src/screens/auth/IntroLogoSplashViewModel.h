#pragma once

#include "screens/auth/NextScreenViewModel.h"

namespace Quellora {

// The logo splash screen's model; the screen keeps one per identity and never reads it.
class IntroLogoSplashViewModel final : public NextScreenViewModel {};

}  // namespace Quellora
