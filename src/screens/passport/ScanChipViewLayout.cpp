/*
 * Lays out the chip screen: a header with a back control and a centred title over a column holding
 * the scan animation, an info banner and a status area. The status area picks one of three layouts
 * from the shared screen state. Its buttons call back into ScanChipView either to start a new
 * series or to go on without chip data. body binds one state object to the screen's context and
 * wires appearance and disappearance to the view's start and cancel logic.
 */
#include <algorithm>

#include "platform/Services.h"
#include "platform/device/DeviceInfo.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"
#include "screens/passport/ChipScreenParts.h"
#include "screens/passport/ScanChipView.h"
#include "theme/ColorManager.h"
#include "quellora/SDKColorScheme.h"

namespace Quellora {
using namespace platform::ui;

namespace {

// Every status variant shows the same text under one test id; only the colour differs.
View statusLine(const std::string& status, Color color) {
  return Text::verbatim(status).font(Font::system(14)).foregroundColor(color).testId("nfcStatus");
}

// The buttons capture a copy of the view; the copy shares the state pointer, so manualRetry
// updates the screen on display.
View buttonRow(const ScanChipView& view, const SDKColorScheme& scheme) {
  View retry = Button(View(Text(LocalizedKey{"Try NFC Again", BundleKind::host}))
                          .foregroundColor(Color::white())
                          .padding(horizontalEdges, 16)
                          .padding(verticalEdges, 8)
                          .background(View(Rectangle().fill(scheme.secondaryColor())))
                          .cornerRadius(8),
                      [view] { view.manualRetry(); })
                   .testId("tryNfcAgain");
  View proceed = Button(View(Text(LocalizedKey{"Continue", BundleKind::host}))
                            .foregroundColor(scheme.secondaryColor())
                            .padding(horizontalEdges, 16)
                            .padding(verticalEdges, 8)
                            .overlay(View(RoundedRectangle(8).stroke(scheme.secondaryColor(), StrokeStyle{.lineWidth = 1}))),
                        [view] {
                          // Completes the flow without reading the chip.
                          if (view.onComplete) view.onComplete();
                        })
                     .testId("continueWithoutChip");
  return HStack({.spacing = 12}, {retry, proceed});
}

View statusArea(const ScanChipView& view, const SDKColorScheme& scheme) {
  const std::string status = view.state->nfcStatus.value();
  // Scanning wins over exhaustion: 0 is spinner and status, 1 is red status with buttons (only
  // when exhausted and not scanning), 2 is the plain status.
  const size_t shown = view.state->isScanning.value() ? 0 : view.state->attemptsExhausted.value() ? 1 : 2;
  return VStack({.spacing = 12}, {Switch(shown, {
                                                    VStack({.spacing = 12}, {ProgressView().testId("scanSpinner"),
                                                                             statusLine(status, scheme.secondaryColor())}),
                                                    VStack({.spacing = 12}, {statusLine(status, Color::red()),
                                                                             buttonRow(view, scheme)}),
                                                    statusLine(status, scheme.secondaryColor()),
                                                })});
}

View page(const ScanChipView& view, const GeometryProxy& proxy) {
  const auto scheme = ColorManager::shared().getCurrentScheme();
  const auto screen = platform::Services::current().device()->screenSize;
  const std::string bullet = platform::Services::current().kitBundle()->localizedString("passport_mrz_bullet");
  View title = Text(LocalizedKey{"passport_mrz_navTitle"})
                   .font(Font::system(18, FontWeight::semibold))
                   .foregroundColor(scheme.secondaryColor())
                   .multilineTextAlignment(TextAlignment::center)
                   .fixedSize(true, false);  // the spacers share only what the title leaves
  View header =
      HStack({chipBackControl(view.onBack, scheme), Spacer(), title, Spacer(), chipBackCounterpart()})
          .padding(horizontalEdges, 20)
          .padding(edge(Edge::top), chipHeaderTopPadding(proxy.safeAreaInsets.top))
          .padding(edge(Edge::bottom), 12)
          // As wide as the screen even when the padded banner below makes the column wider.
          .frame({.width = screen.width});
  View content = VStack(
      StackOptions{.spacing = 0},
      {scanAnimation()
           .zIndex(1)
           .aspectRatio(std::nullopt, false)
           .frame(FlexibleFrame{.maxWidth = std::min(0.3 * proxy.size.width, 120.0),
                                 .maxHeight = std::min(0.15 * proxy.size.height, 120.0)})
           .padding(edge(Edge::top), 8),
       Spacer(),
       infoBanner(bullet).frame(FlexibleFrame{.alignment = Alignment::center()}).padding(horizontalEdges, 20).padding(edge(Edge::top), 40),
       statusArea(view, scheme).padding(edge(Edge::top), 16).padding(horizontalEdges, 20),
       Spacer()});
  // Sized to the device screen rather than the proxy, with the gradient drawn under the safe
  // areas.
  return VStack({.spacing = 0}, {header, content})
      .frame({.width = screen.width, .height = screen.height})
      .background(View(ColorManager::shared().getGradient()).ignoresSafeArea());
}

}  // namespace

View ScanChipView::body(Ctx& ctx) const {
  ScanChipView bound = *this;
  // The seed hands this view's own state to the context. Whatever the context returns under
  // "scanChip" is what every closure below captures.
  bound.state = ctx.stateObject<ScanChipState>("scanChip", [seed = state] { return seed; });
  // Appearance starts the first series; disappearance cancels it together with any read in flight.
  return NavigationStack(GeometryReader([bound](const GeometryProxy& proxy) { return page(bound, proxy); })
                             .onAppear([bound] { bound.onAppear(); })
                             .onDisappear([bound] { bound.onDisappear(); }))
      .navigationBarHidden(true)
      .ignoresSafeArea()
      .testId("ScanChipView");
}

}  // namespace Quellora
