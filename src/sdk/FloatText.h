#pragma once

#include <string>

namespace Quellora::FloatText {

// The shortest decimal text that reads back as the same value, with at least
// one decimal place ("3.2", "8.0", "1e-05", "inf", "nan"), as the kit's log lines write numbers.
std::string describe(float value);
std::string describe(double value);

}  // namespace Quellora::FloatText
