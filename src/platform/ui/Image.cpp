/*
 * Builds image nodes from immutable image content. Each Image value shares a const ImageContent,
 * and its modifiers copy that content rather than change it. On build, the source, or each frame
 * of an animated one, becomes a face: symbols are sized from the environment's font and other
 * kinds are loaded as pixels. The node then gets its template mode and foreground colour. An
 * animated node also gets a start time kept in the element, so frames keep counting across
 * rebuilds.
 */
#include "platform/ui/Image.h"

#include "platform/Services.h"
#include "platform/ui/Builder.h"
#include "platform/ui/ImageNode.h"
#include "platform/ui/Symbols.h"

namespace Quellora::platform::ui {

namespace {
// A symbol's face is pointSize high and aspect times as wide: aspect 1.5 at 17 points gives 25.5 ×
// 17. It has no pixels, which makes the node draw it as a vector in the foreground colour.
std::optional<ImageFace> faceOf(const ImageSource& source, double pointSize) {
  if (source.kind == ImageSource::Kind::symbol) {
    auto aspect = symbolAspect(source.name);
    // An unknown symbol name, like a failed pixel load below, yields no face.
    if (!aspect) return std::nullopt;
    return ImageFace{nullptr, source.name, {*aspect * pointSize, pointSize}};
  }
  auto pixels = loadPixels(source);
  if (!pixels) return std::nullopt;
  return ImageFace{pixels, {}, pixels->size};
}

struct ImageImpl final : ViewImpl {
  explicit ImageImpl(std::shared_ptr<const ImageContent> c) : content(std::move(c)) {}
  std::string name() const override { return "Image"; }
  void build(Builder& b, const BuildSite& site, std::vector<NodePtr>& out) const override {
    const EnvironmentValues& e = site.environment;
    // Without a font in the environment, symbols take the body text style's point size.
    const double pointSize = e.get(env::font).value_or(Font::textStyle(TextStyle::body)).pointSize();
    const ImageSource& source = content->source;
    const bool animated = source.kind == ImageSource::Kind::animated;
    std::vector<ImageFace> faces;
    for (const ImageSource& frame : animated ? source.frames : std::vector<ImageSource>{source}) {
      // Frames that yield no face are dropped, so an animated image cycles only through the frames
      // that loaded, and one where none loaded is empty.
      if (auto face = faceOf(frame, pointSize)) faces.push_back(std::move(*face));
    }
    auto node = std::make_shared<ImageNode>(source, std::move(faces));
    node->resizable = content->resizable;
    const bool symbol = source.kind == ImageSource::Kind::symbol ||
                        (animated && !source.frames.empty() && source.frames.front().kind == ImageSource::Kind::symbol);
    // An explicit rendering mode wins; otherwise symbols, and animations whose first frame is a
    // symbol, draw as templates.
    node->isTemplate = content->renderingMode ? *content->renderingMode == ImageRenderingMode::template_ : symbol;
    node->foreground = e.get(env::foregroundColor).value_or(Color::black());
    if (animated) {
      node->secondsPerFrame = source.secondsPerFrame;
      auto& start = b.element(site.path)->slot("animationStart", typeid(TimePoint));
      // Set only on the first build at this path, so later builds keep the same start and the
      // animation does not restart.
      if (!start) start = std::make_shared<TimePoint>(Services::current().clock()->now());
      node->start = *static_cast<const TimePoint*>(start.get());
    }
    out.push_back(std::move(node));
  }
  std::shared_ptr<const ImageContent> content;
};

}  // namespace

std::string ImageSource::describe() const {
  switch (kind) {
    case Kind::kitAsset: return "kitAsset:" + name;
    case Kind::hostAsset: return "hostAsset:" + name;
    case Kind::file: return "file:" + name;
    case Kind::bitmap: return "bitmap";
    case Kind::symbol: return "symbol:" + name;
    case Kind::animated: return "animated(" + std::to_string(frames.size()) + ")";
  }
  // Reached only for a kind value outside the listed enumerators.
  return {};
}

Image::Image(std::shared_ptr<const ImageContent> content)
    : View(std::make_shared<ImageImpl>(content)), content_(std::move(content)) {}

}  // namespace Quellora::platform::ui

namespace Quellora::platform::ui {

Image Image::from(ImageSource source) {
  auto content = std::make_shared<ImageContent>();
  content->source = std::move(source);
  return Image(std::shared_ptr<const ImageContent>(std::move(content)));
}

Image Image::kitAsset(std::string key) { return from({.kind = ImageSource::Kind::kitAsset, .name = std::move(key)}); }
Image Image::hostAsset(std::string key) { return from({.kind = ImageSource::Kind::hostAsset, .name = std::move(key)}); }
Image Image::file(std::filesystem::path path) { return from({.kind = ImageSource::Kind::file, .name = path.string()}); }
Image Image::symbol(std::string name) { return from({.kind = ImageSource::Kind::symbol, .name = std::move(name)}); }

Image Image::bitmap(std::shared_ptr<const imaging::Bitmap> pixels, double scale) {
  return from({.kind = ImageSource::Kind::bitmap, .bitmap = std::move(pixels), .bitmapScale = scale});
}

Image Image::animated(std::vector<Image> frames, double secondsPerFrame) {
  ImageSource source{.kind = ImageSource::Kind::animated, .secondsPerFrame = secondsPerFrame};
  // Only each frame's source is kept; resizable and rendering-mode settings made on the frames are
  // not carried over.
  for (const Image& frame : frames) source.frames.push_back(frame.content().source);
  return from(std::move(source));
}

Image Image::resizable() const {
  // Modifiers copy the content, so the Image they are called on keeps its own unchanged.
  auto copy = std::make_shared<ImageContent>(*content_);
  copy->resizable = true;
  return Image(std::shared_ptr<const ImageContent>(std::move(copy)));
}

Image Image::renderingMode(ImageRenderingMode mode) const {
  auto copy = std::make_shared<ImageContent>(*content_);
  copy->renderingMode = mode;
  return Image(std::shared_ptr<const ImageContent>(std::move(copy)));
}

}  // namespace Quellora::platform::ui
