#pragma once

#include <string>

namespace Quellora {

// The shortest text that reads back as the same value, with ".0" on whole
// numbers (15.0, 2.5, 0.3), as log lines print numbers.
std::string numberText(double value);
std::string numberText(float value);

}  // namespace Quellora
