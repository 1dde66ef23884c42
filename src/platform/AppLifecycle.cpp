/*
 * Posts the named activity notice on the notification center that Services::current() holds at
 * call time, creating the default center first if none is set.
 */
#include "platform/AppLifecycle.h"

#include "platform/Services.h"
#include "platform/foundation/NotificationCenter.h"

namespace Quellora::platform {

void AppLifecycle::postWillResignActive() { Services::current().notificationCenter()->post(willResignActive); }

void AppLifecycle::postDidBecomeActive() { Services::current().notificationCenter()->post(didBecomeActive); }

}  // namespace Quellora::platform
