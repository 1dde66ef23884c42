#pragma once

#include <string>

namespace Quellora::FloatText {

// Swift's description of a number: the shortest decimal text that reads back as
// the same value, with at least one decimal place ("3.2", "48.0", "0.001"), or
// exponential below 0.0001 and above 2^54 (2^25 for float) ("1e-05", "2e+16");
// "inf", "-inf", "nan". Log lines, debug texts and mesh files write numbers so.
std::string describe(float value);
std::string describe(double value);

}  // namespace Quellora::FloatText
