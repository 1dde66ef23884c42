/*
 * Provides two navigation-bar view helpers: one hides the bar, the other sets a process-wide title
 * colour as a side effect.
 */
#include "components/NavigationBarExtensions.h"

#include "platform/ui/Views.h"

namespace Quellora {
using namespace platform::ui;

View hideNavigationBar(const View& view) { return view.navigationTitle("").navigationBarHidden(true); }

View navigationBarTitleTextColor(const View& view, const Color& color) {
  // The colour is set when this function is called, not when the returned view appears.
  setNavigationBarTitleColor(color);
  return view;
}

}  // namespace Quellora
