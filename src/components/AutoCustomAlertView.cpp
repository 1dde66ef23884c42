/*
 * Shows the alert only while the bound flag reads true and returns an empty view otherwise; the
 * message sits in a dark rounded box inside a lighter dark rounded box, each with its own padding.
 */
#include "components/AutoCustomAlertView.h"

#include "platform/ui/Text.h"
#include "platform/ui/Views.h"

namespace Quellora {
using namespace platform::ui;

View AutoCustomAlertView::body(Ctx&) const {
  if (!isPresented.get()) return EmptyView();
  return VStack({Text::verbatim(message)
                     .font(Font::textStyle(TextStyle::headline))
                     .foregroundColor(Color::white())
                     .padding()
                     .background(View(Color::black().opacity(0.8)))
                     .cornerRadius(10)
                     .padding()})
      .background(View(Color::black().opacity(0.4)))
      .cornerRadius(10)
      .padding()
      .testId("AutoCustomAlertView");
}

}  // namespace Quellora
