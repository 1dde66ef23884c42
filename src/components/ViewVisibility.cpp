/*
 * Maps a visibility mode onto a view: left unchanged, made transparent and disabled in place, or
 * replaced by an empty view.
 */
#include "components/ViewVisibility.h"

namespace Quellora {

platform::ui::View visibility(const platform::ui::View& view, ViewVisibility visibility) {
  switch (visibility) {
    case ViewVisibility::visible:
      return view;
    case ViewVisibility::invisible:
      return view.opacity(0).disabled();
    case ViewVisibility::gone:
      break;
  }
  return platform::ui::View();
}

}  // namespace Quellora
