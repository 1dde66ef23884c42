/*
 * Draws the busy overlay only while the binding is true: a spinner sized to the screen divided by
 * 3.5, centred in a full-screen frame over translucent black.
 */
#include "components/ActivityLoader.h"

#include "platform/Services.h"
#include "platform/device/DeviceInfo.h"
#include "platform/ui/Views.h"

namespace Quellora {
using namespace platform::ui;

View ActivityLoader::body(Ctx&) const {
  if (!isLoaderShow.get()) return EmptyView();
  const auto screen = platform::Services::current().device()->screenSize;
  return VStack({ProgressView().frame({.width = screen.width / 3.5, .height = screen.height / 3.5})})
      .frame({.width = screen.width, .height = screen.height})
      .background(View(Color::black().opacity(0.25)).ignoresSafeArea())
      .testId("ActivityLoader");
}

}  // namespace Quellora
