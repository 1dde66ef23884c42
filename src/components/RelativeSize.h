#pragma once

namespace Quellora {

// Design sizes scaled to the screen of platform::Services (read at each call).
// Heights: an 852-point-high design screen, then 97 %.
double getRelativeHeight(double value);
// Widths and font sizes: a 393-point-wide design screen.
double getRelativeWidth(double value);
double getRelativeFontSize(double value);
// The screens' width rule: a 375-point-wide design screen (screen width × value ÷ 375).
double viewRelativeWidth(double value);

}  // namespace Quellora
