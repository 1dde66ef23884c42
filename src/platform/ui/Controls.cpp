/*
 * Builds the alert, text field and navigation stack views and the modifiers that feed them. A
 * navigation stack pushes a bar record on the Builder, builds its content so that title and
 * toolbar modifiers inside write into that record, and only then builds the bar from it. An alert
 * modifier builds its child and, while its binding is true, presents the alert through the
 * Builder, keyed by its site path. The bar title colour is one process-wide value behind a mutex,
 * read whenever a bar title is built.
 */
#include "platform/ui/Controls.h"

#include <cmath>
#include <limits>
#include <mutex>
#include <optional>

#include "platform/ui/Builder.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/Nodes.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"

namespace Quellora::platform::ui {

namespace {
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double alertWidth = 270;
constexpr double alertCornerRadius = 14;
constexpr double alertButtonHeight = 44;
const Color alertBackdrop = Color::black().opacity(0.2);
const Color alertCard = Color::rgb(0.95, 0.95, 0.96);
const Color placeholderGray = Color::rgb(0.78, 0.78, 0.8);

// Builds one view and gives the node a kind of its own (a pass-through wrapper).
struct KindImpl final : ViewImpl {
  // Wraps a child so the node tree can tell apart parts that would otherwise be anonymous stacks,
  // such as the alert card and the bar.
  KindImpl(std::string k, View c) : kind(std::move(k)), child(std::move(c)) {}
  std::string name() const override { return kind; }
  void build(Builder& b, const BuildSite& site, std::vector<NodePtr>& out) const override {
    // The child gets component "0", so it keeps a stable identity path under the wrapper.
    out.push_back(std::make_shared<PassNode>(kind, b.buildSingle(child, site, "0")));
  }
  std::string kind;
  View child;
};

View kind(std::string name, View child) { return View(std::make_shared<KindImpl>(std::move(name), std::move(child))); }

View alertButton(const AlertButton& button, const std::function<void()>& dismiss) {
  Text title = Text::verbatim(button.title);
  // Cancel is set in semibold and destructive in red; other roles keep plain text.
  if (button.role == AlertButton::Role::cancel) title = title.fontWeight(FontWeight::semibold);
  if (button.role == AlertButton::Role::destructive) title = title.foregroundColor(Color::red());
  return Button(View(title), [dismiss, action = button.action] {
           // The alert is dismissed before the button's own action runs.
           dismiss();
           if (action) action();
         })
      .frame(FlexibleFrame{.maxWidth = infinity, .minHeight = alertButtonHeight});
}
}  // namespace

View AlertView(const std::string& title, const std::string& message, const std::vector<AlertButton>& buttons,
               std::function<void()> dismiss) {
  std::vector<AlertButton> shown = buttons;
  // An alert with no buttons still gets one so it can be dismissed.
  if (shown.empty()) shown.push_back({"OK"});
  std::vector<View> row;
  for (size_t i = 0; i < shown.size(); ++i) {
    // Dividers go only between buttons, never before the first.
    if (i) row.push_back(Divider());
    row.push_back(alertButton(shown[i], dismiss));
  }
  // Exactly two buttons sit side by side; one or three or more are stacked.
  View buttonArea = shown.size() == 2 ? HStack({.spacing = 0}, row) : VStack({.spacing = 0}, row);
  View texts = VStack({.spacing = 4}, {Text::verbatim(title).font(Font::textStyle(TextStyle::headline)),
                                       If(!message.empty(), Text::verbatim(message).font(Font::textStyle(TextStyle::footnote)))})
                   .multilineTextAlignment(TextAlignment::center)
                   .padding(16);
  View card = VStack({.spacing = 0}, {texts, Divider(), buttonArea})
                  .frame({.width = alertWidth})
                  .background(RoundedRectangle(alertCornerRadius).fill(alertCard));
  // The dimming layer ignores the safe area so it covers the whole screen under the centred card.
  return ZStack({View(alertBackdrop).ignoresSafeArea(), kind("Alert", card)});
}

TextFieldNode::TextFieldNode(NodePtr content, Binding<std::string> boundText) : Node("TextField"), text(std::move(boundText)) {
  children.push_back(std::move(content));
}

Size TextFieldNode::measure(const Proposal& p) {
  // The content is measured at the offered width with no height, so it reports its own single-line
  // height.
  const Size content = children.front()->sizeThatFits({p.width, std::nullopt});
  // The field fills any offered width: offered 200 with text 80×22 gives 200×22, and with no width
  // offered it takes 80.
  return {p.width.value_or(content.width), content.height};
}

void TextFieldNode::placeChildren() { children.front()->place(frame); }

namespace {
struct TextFieldImpl final : ViewImpl {
  TextFieldImpl(std::string p, Binding<std::string> t) : placeholder(std::move(p)), text(std::move(t)) {}
  std::string name() const override { return "TextField"; }
  void build(Builder& b, const BuildSite& site, std::vector<NodePtr>& out) const override {
    const std::string value = text.get();
    const bool empty = value.empty();
    Text shown = Text::verbatim(empty ? placeholder : value);
    // An empty binding shows the placeholder, grayed, in place of the text.
    if (empty) shown = shown.foregroundColor(placeholderGray);
    View line = View(shown).lineLimit(1).frame(FlexibleFrame{.maxWidth = infinity, .alignment = Alignment::leading()});
    auto field = std::make_shared<TextFieldNode>(b.buildSingle(line, site, "0"), text);
    field->enabled = site.environment.get(env::isEnabled);
    // The node owns its action, so a strong capture of the node would make it own itself; the weak
    // pointer avoids that.
    std::weak_ptr<Node> weak = field;
    field->action = [weak] {  // a tap asks for focus
      auto node = weak.lock();
      if (node && node->focus) node->focus->set(true);
    };
    out.push_back(field);
  }
  std::string placeholder;
  Binding<std::string> text;
};

struct AlertImpl final : ViewImpl {
  AlertImpl(View c, std::string t, Binding<bool> p, std::vector<AlertButton> bs, std::string m)
      : child(std::move(c)), title(std::move(t)), presented(std::move(p)), buttons(std::move(bs)), message(std::move(m)) {}
  std::string name() const override { return "AlertModifier"; }
  void build(Builder& b, const BuildSite& site, std::vector<NodePtr>& out) const override {
    for (auto& node : b.buildChild(child, site, "0")) out.push_back(std::move(node));
    // The alert is rebuilt on every round while the binding stays true and is absent once it turns
    // false.
    if (!presented.get()) return;
    auto binding = presented;
    // Presenting with this site's path means a later presentation from the same site replaces this
    // one instead of stacking on it.
    b.present(site.path, b.buildSingle(AlertView(title, message, buttons, [binding] { binding.set(false); }), site, "alert"));
  }
  View child;
  std::string title;
  Binding<bool> presented;
  std::vector<AlertButton> buttons;
  std::string message;
};

// Records a title or toolbar items for the enclosing NavigationStack's bar.
struct BarImpl final : ViewImpl {
  explicit BarImpl(View c) : child(std::move(c)) {}
  std::string name() const override { return "NavigationBarItems"; }
  void build(Builder& b, const BuildSite& site, std::vector<NodePtr>& out) const override {
    // Outside a NavigationStack there is no bar, so nothing is recorded, but the child is still
    // built.
    if (NavigationBarContent* bar = b.navigationBar()) {
      // Only the fields this modifier sets are written. The modifier wrapped outermost writes
      // first, so one nearer the content overrides it; items are appended instead.
      if (title) bar->title = title;
      if (hidden) bar->hidden = hidden;
      if (displayMode) bar->displayMode = displayMode;
      for (const auto& item : items) bar->items.push_back(item);
    }
    for (auto& node : b.buildChild(child, site, "0")) out.push_back(std::move(node));
  }
  View child;
  std::optional<std::string> title;
  std::vector<ToolbarItem> items;
  std::optional<bool> hidden;
  std::optional<TitleDisplayMode> displayMode;
};

struct TitleColor {
  // The mutex lets the colour be set and read from different threads without a race.
  std::mutex mutex;
  std::optional<Color> color;
};
TitleColor& titleColor() {
  static TitleColor shared;
  return shared;
}

View barTitle(const std::string& text) {
  Text shown = Text::verbatim(text).font(Font::textStyle(TextStyle::headline));
  // The colour is read each time a bar is built, so a change shows on the next build.
  if (auto color = navigationBarTitleColor()) shown = shown.foregroundColor(*color);
  return shown;
}

// A large title: bold, leading, at the foot of its band below the bar.
View largeTitle(const std::string& text) {
  Text shown = Text::verbatim(text).font(Font::textStyle(TextStyle::largeTitle)).fontWeight(FontWeight::bold);
  if (auto color = navigationBarTitleColor()) shown = shown.foregroundColor(*color);
  return View(shown)
      .lineLimit(1)
      .padding(edge(Edge::bottom), 8)
      .padding(horizontalEdges, defaults::padding)
      .frame(FlexibleFrame{.maxWidth = infinity, .minHeight = defaults::largeTitleBandHeight,
                           .maxHeight = defaults::largeTitleBandHeight, .alignment = Alignment::bottomLeading()});
}

View barView(const NavigationBarContent& bar) {
  std::vector<View> leading, trailing;
  for (const auto& item : bar.items) {
    (item.placement == ToolbarItem::Placement::leading ? leading : trailing).push_back(item.content);
  }
  // The spacer pushes trailing items to the far edge of the bar.
  std::vector<View> row = {HStack(leading), Spacer(), HStack(trailing)};
  // A large title is drawn in its own band instead, so the inline title is shown only when the bar
  // is not large.
  const bool inlineTitle = bar.title.has_value() && !bar.isLarge();
  View items = ZStack({HStack({.spacing = 0}, row).padding(horizontalEdges, defaults::padding),
                       If(inlineTitle, barTitle(bar.title.value_or("")))})
                   .frame(FlexibleFrame{.maxWidth = infinity, .minHeight = defaults::navigationBarHeight,
                                        .maxHeight = defaults::navigationBarHeight});
  if (!bar.isLarge()) return kind("NavigationBar", items);
  // The fixed bar height plus the fixed band height match NavigationBarContent::height(), which
  // BarredNode uses.
  return kind("NavigationBar", VStack({.spacing = 0}, {items, largeTitle(bar.title.value_or(""))}));
}

// A navigation stack takes the size it is offered, whatever its content's size: its bar
// spans that width at the top, and its content is centred below the bar, content larger
// than the space overflowing both sides evenly. On an ideal or unlimited axis it takes
// its content's length.
Size stackSize(const Proposal& p, Size content) {
  // An absent or infinite proposed length falls back to the content's: offered 390 wide with no
  // height for 300×500 content gives 390×500.
  auto offered = [](const std::optional<double>& length, double own) {
    return length && std::isfinite(*length) ? *length : own;
  };
  return {offered(p.width, content.width), offered(p.height, content.height)};
}

class NavigationStackNode final : public PassNode {
 public:
  explicit NavigationStackNode(NodePtr child) : PassNode("NavigationStack", std::move(child)) {}

 protected:
  Size measure(const Proposal& p) override { return stackSize(p, child().sizeThatFits(p)); }
};

// A navigation stack's content under its bar: the bar (transparent) lies under the
// top inset over the content, whose safe area begins below the bar, so a background
// of the content reaches up under the bar and the status bar as on the phone.
class BarredNode final : public Node {
 public:
  BarredNode(NodePtr bar, NodePtr content, double barHeight) : Node("NavigationContent"), barHeight_(barHeight) {
    // Children are kept in drawing order, content first, so the bar paints over it.
    children = {std::move(content), std::move(bar)};  // the bar draws over the content
    for (auto& child : children) child->parent = this;
  }

 protected:
  Size measure(const Proposal& p) override {
    const double barHeight = barHeight_;
    // The content is offered the height left under the bar, never below zero; with no height
    // offered it gets none.
    const Proposal rest{p.width, p.height ? std::optional<double>(std::max(*p.height - barHeight, 0.0)) : std::nullopt};
    const Size c = content().sizeThatFits(rest);
    return stackSize(p, {c.width, c.height + barHeight});
  }
  void placeChildren() override {
    const double barHeight = barHeight_;
    // The bar is placed below the top inset when the frame begins above it: with the frame at 0, a
    // top inset of 47 and a bar of 44, the bar spans 47 to 91.
    const double barTop = std::max(frame.origin.y, screen ? screen->insets.top : 0.0);
    const Rect barRect{{frame.origin.x, barTop}, {frame.size.width, barHeight}};
    bar().place(barRect);
    const double contentTop = barTop + barHeight;
    const double bottom = frame.origin.y + frame.size.height;
    if (screen) {
      // The copy is a member so the pointer handed to the content stays valid after this call; its
      // top inset begins below the bar.
      below_ = *screen;
      below_.insets.top = std::max(screen->insets.top, contentTop);
      seeScreen(content(), &below_);
    }
    const Rect space{{frame.origin.x, contentTop}, {frame.size.width, std::max(bottom - contentTop, 0.0)}};
    const Size c = content().sizeThatFits({space.size.width, space.size.height});
    // The content is centred in the space under the bar, so content larger than that space
    // overflows evenly on both sides.
    content().place({alignedOrigin(c, space, Alignment::center()), c});
  }

 private:
  Node& content() const { return *children[0]; }
  Node& bar() const { return *children[1]; }
  double barHeight_;
  ScreenInfo below_;
};

struct NavigationStackImpl final : ViewImpl {
  explicit NavigationStackImpl(View c) : content(std::move(c)) {}
  std::string name() const override { return "NavigationStack"; }
  void build(Builder& b, const BuildSite& site, std::vector<NodePtr>& out) const override {
    // The bar record lives only during this build; the guard below pops it on every exit,
    // including an exception, so the Builder never holds a dangling pointer.
    NavigationBarContent bar;
    b.pushNavigationBar(&bar);
    struct Pop {
      Builder& builder;
      ~Pop() { builder.popNavigationBar(); }
    } pop{b};
    // The content must be built before the bar, because its modifiers fill the record the bar is
    // built from.
    NodePtr body = b.buildSingle(content, site, "0");
    if (bar.isShown()) {
      body = std::make_shared<BarredNode>(b.buildSingle(barView(bar), site, "bar"), body, bar.height());
      // BarredNode reads the screen's top inset to place the bar and the content's safe area.
      body->screen = &b.screen();
    }
    out.push_back(std::make_shared<NavigationStackNode>(body));
  }
  View content;
};
}  // namespace

View TextField(const std::string& placeholder, Binding<std::string> text) {
  return View(std::make_shared<TextFieldImpl>(placeholder, std::move(text)));
}

View NavigationStack(View content) { return View(std::make_shared<NavigationStackImpl>(std::move(content))); }

// Swiping back starts only when there is a screen beneath the current one.
bool navigationSwipeBackShouldBegin(size_t screensOnStack) { return screensOnStack > 1; }

void setNavigationBarTitleColor(std::optional<Color> color) {
  std::lock_guard lock(titleColor().mutex);
  titleColor().color = std::move(color);
}

std::optional<Color> navigationBarTitleColor() {
  std::lock_guard lock(titleColor().mutex);
  return titleColor().color;
}

View View::alert(std::string title, Binding<bool> isPresented, std::vector<AlertButton> buttons, std::string message) const {
  // Each of these modifiers wraps this view in a new node that sets one field and leaves the
  // others empty, so it does not undo what other modifiers set.
  return View(std::make_shared<AlertImpl>(*this, std::move(title), std::move(isPresented), std::move(buttons),
                                          std::move(message)));
}

View View::navigationTitle(std::string title) const {
  auto bar = std::make_shared<BarImpl>(*this);
  bar->title = std::move(title);
  return View(std::move(bar));
}

View View::toolbar(std::vector<ToolbarItem> items) const {
  auto bar = std::make_shared<BarImpl>(*this);
  bar->items = std::move(items);
  return View(std::move(bar));
}

View View::navigationBarTitleDisplayMode(TitleDisplayMode mode) const {
  auto bar = std::make_shared<BarImpl>(*this);
  bar->displayMode = mode;
  return View(std::move(bar));
}

View View::navigationBarHidden(bool hidden) const {
  auto bar = std::make_shared<BarImpl>(*this);
  bar->hidden = hidden;
  return View(std::move(bar));
}

}  // namespace Quellora::platform::ui
