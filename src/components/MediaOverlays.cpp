/*
 * Builds two overlay badges: a rotate symbol on two layered, translucent black rounded
 * backgrounds, and a message on an opaque black box. Each is tagged with a test id for lookup.
 */
#include "components/MediaOverlays.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"

namespace Quellora {
using namespace platform::ui;

View ImageOverlay::body(Ctx& ctx) const {
  // Nothing changes the scale yet: the pulse is bound but does not run.
  const double scale = ctx.state<double>("scale", 1.0).get();
  // The inner background is 0.8 black and the outer is 0.4. The scale effect and its animation sit
  // between the two, so only the inner badge would pulse.
  return View(Image::symbol("rectangle.landscape.rotate").resizable())
      .aspectRatio(std::nullopt, false)
      .foregroundColor(Color::white())
      .padding()
      .background(View(Color::black().opacity(0.8)))
      .cornerRadius(10)
      .scaleEffect(scale)
      .animation(Animation::easeInOut(1.0).repeatForever(true), scale)
      .padding()
      .background(View(Color::black().opacity(0.4)))
      .cornerRadius(10)
      .testId("ImageOverlay");
}

View TextOverlay::body(Ctx&) const {
  // A minimum scale factor of 0.01 lets the message shrink to a hundredth of its size to fit.
  View text = View(Text::verbatim(message).font(Font::textStyle(TextStyle::headline)).foregroundColor(Color::white()))
                  .padding()
                  .font(Font::system(500))
                  .minimumScaleFactor(0.01)
                  .cornerRadius(10);
  return VStack({.alignment = Alignment::center()}, {text})
      .padding()
      .background(View(Color::black()))
      .cornerRadius(10)
      .testId("TextOverlay");
}

}  // namespace Quellora
