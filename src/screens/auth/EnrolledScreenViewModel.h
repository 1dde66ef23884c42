#pragma once

#include "screens/auth/NextScreenViewModel.h"

namespace Quellora {

// The enrolled step's model; no screen uses it yet.
class EnrolledScreenViewModel final : public NextScreenViewModel {};

}  // namespace Quellora
