/*
 * Builds Text views and turns them into text nodes. A Text holds shared, immutable content, and
 * each modifier copies that content into a new Text, leaving the original unchanged. On build the
 * content is resolved against the environment: a localized key looks up a string in the kit or
 * main bundle for the environment's locale and formats any arguments. An explicit font, weight or
 * colour wins over the environment's value, and the chosen foreground is registered as an
 * animatable value under the site's path.
 */
#include "platform/ui/Text.h"

#include "platform/Services.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/StringFormatter.h"
#include "platform/ui/Builder.h"
#include "platform/ui/Nodes.h"

namespace Quellora::platform::ui {

namespace {
std::string resolve(const TextContent& content, const EnvironmentValues& environment) {
  if (!content.localized) return content.verbatim;
  const LocalizedKey& key = *content.localized;
  auto bundle = key.bundle == BundleKind::kit ? Services::current().kitBundle() : Services::current().mainBundle();
  const std::string text = bundle->localizedString(key.key, key.table, environment.get(env::locale));
  // Formatting runs only when there are arguments, so text without arguments is returned exactly
  // as the bundle gave it.
  return key.arguments.empty() ? text : formatted(text, key.arguments);
}

struct TextImpl final : ViewImpl {
  explicit TextImpl(std::shared_ptr<const TextContent> c) : content(std::move(c)) {}
  std::string name() const override { return "Text"; }
  void build(Builder&, const BuildSite& site, std::vector<NodePtr>& out) const override {
    const EnvironmentValues& e = site.environment;
    TextRequest request;
    request.text = resolve(*content, e);
    // The font comes from the explicit font, else the environment font, else the body style. The
    // weight is applied afterwards with the same precedence, so a weight alone still changes an
    // environment font.
    request.font = content->font ? *content->font : e.get(env::font).value_or(Font::textStyle(TextStyle::body));
    if (auto weight = content->weight ? content->weight : e.get(env::fontWeight)) request.font = request.font.weight(*weight);
    request.lineLimit = e.get(env::lineLimit);
    request.lineSpacing = e.get(env::lineSpacing);
    request.alignment = e.get(env::multilineTextAlignment);
    request.minimumScaleFactor = e.get(env::minimumScaleFactor);
    const Color foreground = content->foreground ? *content->foreground : e.get(env::foregroundColor).value_or(Color::black());
    auto node = std::make_shared<TextNode>(std::move(request), foreground);
    // Keyed by the site path plus ".foreground". Sampled numbers are written back through
    // showColorValues, which leaves named colours unchanged.
    node->animated.push_back({site.path + ".foreground", colorValues(foreground),
                              [](Node& n, const std::vector<double>& shown) {
                                showColorValues(static_cast<TextNode&>(n).foreground, shown);
                              }});
    out.push_back(std::move(node));
  }
  std::shared_ptr<const TextContent> content;
};

std::shared_ptr<const TextContent> localized(LocalizedKey key) {
  auto content = std::make_shared<TextContent>();
  content->localized = std::move(key);
  return content;
}
}  // namespace

// The content pointer is copied into the implementation and then moved into content_, so both
// share one immutable TextContent.
Text::Text(std::shared_ptr<const TextContent> content)
    : View(std::make_shared<TextImpl>(content)), content_(std::move(content)) {}

Text::Text(LocalizedKey key) : Text(localized(std::move(key))) {}

Text Text::verbatim(std::string text) {
  auto content = std::make_shared<TextContent>();
  content->verbatim = std::move(text);
  return Text(std::shared_ptr<const TextContent>(std::move(content)));
}

Text Text::font(Font font) const {
  // The content is shared and const, so it is copied before the change; the original Text and
  // anything else sharing its content are unchanged.
  auto copy = std::make_shared<TextContent>(*content_);
  copy->font = std::move(font);
  return Text(std::shared_ptr<const TextContent>(std::move(copy)));
}

Text Text::fontWeight(FontWeight weight) const {
  auto copy = std::make_shared<TextContent>(*content_);
  copy->weight = weight;
  return Text(std::shared_ptr<const TextContent>(std::move(copy)));
}

Text Text::foregroundColor(Color color) const {
  auto copy = std::make_shared<TextContent>(*content_);
  copy->foreground = std::move(color);
  return Text(std::shared_ptr<const TextContent>(std::move(copy)));
}

}  // namespace Quellora::platform::ui
