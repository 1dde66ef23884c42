/*
 * Draws the processing step from VerificationProcessingModel's state. While showProgress() holds,
 * it shows a spinner with the current message; otherwise it shows a failure panel with the message
 * and a back button. body() keeps one model per screen in ctx state and rebinds the callbacks on
 * each render. It forwards appearance, disappearance and the button press through weak references,
 * so no closure owns the model. When the stored isDeveloperMode setting is on, a block with the
 * device id and any captured document pictures sits above the content. isFinalFailure() decides
 * which failures stay on the panel.
 */
#include "screens/flow/VerificationProcessingView.h"

#include <memory>

#include "capture/ScannedImage.h"
#include "components/DeveloperModeView.h"
#include "components/GoNextButtonView.h"
#include "components/RelativeSize.h"
#include "documents/Passport.h"
#include "documents/PhotoID.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/imaging/Image.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"
#include "screens/document/DocumentScreenParts.h"
#include "screens/flow/VerificationProcessingModel.h"
#include "sdk/UnicodeText.h"
#include "sdk/Utilities.h"
#include "theme/ColorManager.h"
#include "theme/FontScheme.h"
#include "quellora/SDKColorScheme.h"
#include "theme/StringConstants.h"

namespace Quellora {
using namespace platform::ui;

namespace {
// Applies a 500-point system font and a minimum scale factor of 0.01, so the text can shrink to as
// little as 1% to fit the frame its caller sets.
View fitText(View text) { return text.font(Font::system(500)).minimumScaleFactor(0.01); }

// A captured picture of the developer block, when it yields a base64 text.
View capturedImage(const std::shared_ptr<ScannedImage>& scan, FrameSize frame) {
  // Any missing link yields an EmptyView, so that picture is simply left out. This covers no scan,
  // no base64 text, or text that does not decode to a bitmap.
  if (!scan) return EmptyView();
  const auto base64 = scan->base64JPEGExtracted();
  if (!base64) return EmptyView();
  const auto image = Utilities::base64StringToImage(*base64);
  if (!image.bitmap()) return EmptyView();
  // The decoded bitmap is copied into a shared const bitmap and keeps the decoded image's scale.
  return Image::bitmap(std::make_shared<const platform::imaging::Bitmap>(*image.bitmap()), image.scale())
      .resizable()
      .aspectRatio(std::nullopt)
      .frame(frame);
}

View developerBlock(const SDKColorScheme& scheme) {
  // Each caption is centred, limited to a relative width of 344, and followed by 10 relative
  // points of bottom space.
  const auto caption = [](View text, Color color) {
    return fitText(text.font(Font::textStyle(TextStyle::caption)).fontWeight(FontWeight::medium)
                       .foregroundColor(color))
        .multilineTextAlignment(TextAlignment::center)
        .frame({.width = viewRelativeWidth(344)})
        .padding(edge(Edge::bottom), getRelativeHeight(10));
  };
  // The three pictures are the ID front, the ID back, and the passport page, in that order. The
  // passport one is pulled up by 20 relative points.
  return VStack({},
                {caption(Text::verbatim(std::string(StringConstants::kLblDeveloperMode)), scheme.secondaryColor()),
                 caption(Text::verbatim("Device Id: " + Utilities::getDeviceId()), Color::white()),
                 capturedImage(PhotoID::shared().frontScan(), {.width = viewRelativeWidth(200)}),
                 capturedImage(PhotoID::shared().backScan(), {.width = viewRelativeWidth(200)}),
                 capturedImage(Passport::shared().passportScan(),
                               {.width = viewRelativeWidth(300), .height = getRelativeHeight(300)})
                     .padding(edge(Edge::top), getRelativeHeight(-20))})
      .testId("developerBlock");
}

// The status text is shown at 70% opacity and centred. Both the progress view and the failure
// panel use it under the test id "processingMessage".
View message(const std::string& text, const SDKColorScheme& scheme, FrameSize frame) {
  return fitText(Text::verbatim(text).font(FontScheme::kLatoMedium(getRelativeHeight(18))).fontWeight(FontWeight::medium)
                     .foregroundColor(scheme.onBackgroundColor().opacity(0.7)))
      .testId("processingMessage")
      .multilineTextAlignment(TextAlignment::center)
      .frame(frame)
      .padding(edge(Edge::top), getRelativeHeight(26))
      .padding(horizontalEdges, viewRelativeWidth(20));
}

// The spinner is scaled by 4. The "processing" title is top-leading in a 168 by 39 relative frame,
// with the message in a fixed 344 by 83 frame below it.
View progressContent(const std::string& displayMessage, const SDKColorScheme& scheme) {
  return VStack({},
                {ProgressView().tint(scheme.secondaryColor()).scaleEffect(4),
                 fitText(Text::verbatim(std::string(StringConstants::kLblProcessing))
                             .font(FontScheme::kLatoBold(getRelativeHeight(32))).fontWeight(FontWeight::bold)
                             .foregroundColor(scheme.onBackgroundColor()))
                     .multilineTextAlignment(TextAlignment::leading)
                     .frame({.width = viewRelativeWidth(168), .height = getRelativeHeight(39),
                             .alignment = Alignment::topLeading()})
                     .padding(edge(Edge::top), getRelativeHeight(83))
                     .padding(horizontalEdges, viewRelativeWidth(20)),
                 message(displayMessage, scheme, {.width = viewRelativeWidth(344), .height = getRelativeHeight(83)})})
      .testId("processingProgress");
}

View backButton(std::function<void()> back) {
  GoNextButtonView button;
  button.buttonLabel = documentscreen::kitString("verify_process_fail_backButtonLabel");
  button.action = std::move(back);
  return View(button);
}

// The spacers above and below centre the error image, the message and the button vertically.
View failurePanel(const std::string& displayMessage, const SDKColorScheme& scheme, std::function<void()> back) {
  return VStack({},
                {Spacer(),
                 Image::kitAsset("img_system_error").resizable().aspectRatio(std::nullopt)
                     .frame({.height = getRelativeHeight(220)})
                     .padding(horizontalEdges, viewRelativeWidth(40)),
                 message(displayMessage, scheme, {.width = viewRelativeWidth(344)}),
                 backButton(std::move(back)).padding(edge(Edge::top), getRelativeHeight(40)),
                 Spacer()})
      .testId("processingFailure");
}
}  // namespace

// The message is lowercased and searched for each phrase as a substring. For example, "Account Not
// Active." becomes "account not active." and matches. An absent message becomes "" and matches
// nothing, so it returns false.
bool VerificationProcessingView::isFinalFailure(const std::optional<std::string>& errorMessage) {
  const std::string lowered = UnicodeText::lowercased(errorMessage.value_or(""));
  for (const char* text : {"account not active", "account inactive", "not possible at this time"}) {
    if (lowered.find(text) != std::string::npos) return true;
  }
  return false;
}

View VerificationProcessingView::body(Ctx& ctx) const {
  // The model is created once under the key "model" and survives re-renders, so its tokens and
  // state persist while the screen stays on.
  auto model = ctx.stateObject<VerificationProcessingModel>(
      "model", [] { return std::make_shared<VerificationProcessingModel>(); });
  model->bind(onComplete, onBack, verify);
  // The developer block follows the stored "isDeveloperMode" flag, which defaults to false when
  // unset.
  const bool isDeveloperMode = ctx.appStorage<bool>("isDeveloperMode", false).get();
  const auto scheme = ColorManager::shared().getCurrentScheme();
  std::weak_ptr<VerificationProcessingModel> weak = model;
  auto back = [weak] {
    if (auto m = weak.lock()) m->back();
  };
  // The stack is built once per render and copied into the GeometryReader closure, which ignores
  // the proxy.
  View stack = VStack({},
                      {View(DeveloperModeView{})
                           .padding(edge(Edge::top), getRelativeHeight(-20))
                           .padding(edge(Edge::bottom), getRelativeHeight(45)),
                       If(isDeveloperMode, developerBlock(scheme)
                                               .padding(edge(Edge::top), getRelativeHeight(-20))
                                               .padding(edge(Edge::bottom), getRelativeHeight(45))),
                       model->showProgress() ? progressContent(model->displayMessage(), scheme)
                                             : failurePanel(model->displayMessage(), scheme, back)})
                   .onAppear([weak] {
                     if (auto m = weak.lock()) m->appeared();
                   })
                   .onDisappear([weak] {
                     if (auto m = weak.lock()) m->disappeared();
                   })
                   .frame(documentscreen::screenFrame())
                   .background(View(ColorManager::shared().getGradient()).ignoresSafeArea());
  return NavigationStack(GeometryReader([stack](const GeometryProxy&) { return stack; }))
      .ignoresSafeArea()
      .testId("verificationProcessingView");
}

}  // namespace Quellora
