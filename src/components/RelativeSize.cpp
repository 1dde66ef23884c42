/*
 * Scales design points by the current screen size, which is read from platform services on every
 * call.
 */
#include "components/RelativeSize.h"

#include "platform/Services.h"
#include "platform/device/DeviceInfo.h"

namespace Quellora {
namespace {
platform::ScreenSize screen() { return platform::Services::current().device()->screenSize; }
}  // namespace

// Example: a 926-point-high screen and a value of 100 give 100 x 926/852 x 0.97, about 105.4.
double getRelativeHeight(double value) { return value * (screen().height / 852) * 0.97; }
double getRelativeWidth(double value) { return value * (screen().width / 393); }
double getRelativeFontSize(double value) { return value * (screen().width / 393); }
// A 430-point-wide screen and a value of 100 give 114.7 here, against 109.4 from getRelativeWidth.
double viewRelativeWidth(double value) { return (screen().width * value) / 375; }

}  // namespace Quellora
