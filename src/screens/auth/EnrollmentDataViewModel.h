#pragma once

#include "screens/auth/NextScreenViewModel.h"

namespace Quellora {

// The enrolment data step's model; no screen uses it yet.
class EnrollmentDataViewModel final : public NextScreenViewModel {};

}  // namespace Quellora
