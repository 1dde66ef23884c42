/*
 * Forwards iPad checks to DeviceDetector; both methods return the same answer.
 */
#include "sdk/DeviceTypeHelper.h"

#include "sdk/DeviceDetector.h"

namespace Quellora {

bool DeviceTypeHelper::isIPad() { return DeviceDetector::isIpad(); }
bool DeviceTypeHelper::isIPadOS() { return isIPad(); }

}  // namespace Quellora
