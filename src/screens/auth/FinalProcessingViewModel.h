#pragma once

#include "screens/auth/NextScreenViewModel.h"

namespace Quellora {

// The final processing step's model; no screen uses it yet.
class FinalProcessingViewModel final : public NextScreenViewModel {};

}  // namespace Quellora
