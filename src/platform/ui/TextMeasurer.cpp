/*
 * Measures and draws text with Pango. Each of the three entry points resolves the font face from
 * the current font library, takes one process-wide lock, and runs a temporary Measurer over that
 * library's shared Pango context. The Measurer lays the text out at the requested size and checks
 * it against the line limit and any finite height. When it does not fit, it bisects the size down
 * toward the minimum scale factor. If lines still overflow, it lays the text out again with end
 * ellipsizing at the bottom of the last allowed line. measureText keeps only the figures, showText
 * draws the final layout, and unknownGlyphCount counts the final layout's missing glyphs.
 */
#include "platform/ui/TextMeasurer.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

#include "platform/ui/Defaults.h"
#include "platform/ui/FontLibrary.h"

namespace Quellora::platform::ui {

namespace {
// The one lock held around every use of Pango contexts and layouts. All entry points take it
// before calling contextFor, so it also guards that function's map.
std::mutex& pangoMutex() {
  static std::mutex mutex;
  return mutex;
}

// One measuring context per font library.
PangoContext* contextFor(const FontLibrary& library) {
  // Allocated with new and never deleted, so the map and its contexts are not torn down at static
  // destruction. It is keyed by the library's address: a library at a new address gets a fresh
  // context.
  static auto* contexts = new std::map<const FontLibrary*, PangoContext*>();  // lives to the end
  auto& context = (*contexts)[&library];
  // operator[] inserts a null entry for an unseen library, so the first call creates the context
  // and later calls reuse it.
  if (!context) context = library.createContext();
  return context;
}

// Owns one PangoLayout and unreferences it once on destruction; copying is deleted so that can't
// happen twice.
struct Layout {
  explicit Layout(PangoContext* context) : layout(pango_layout_new(context)) {}
  ~Layout() { g_object_unref(layout); }
  Layout(const Layout&) = delete;
  Layout& operator=(const Layout&) = delete;
  PangoLayout* layout;
};

class Measurer {
 public:
  // Keeps references to the request and face, so it must not outlive them; each entry point uses
  // it as a temporary within one expression.
  Measurer(const TextRequest& request, const ResolvedFace& face, PangoContext* context)
      : request_(request), face_(face), context_(context) {
    // Invalid UTF-8 sequences are replaced so Pango always gets valid text; the glib buffer is
    // copied into text_ and freed.
    gchar* valid = g_utf8_make_valid(request.text.data(), static_cast<gssize>(request.text.size()));
    text_ = valid;
    g_free(valid);
  }

  // A layout of the text at `size` points; a `maxHeight` (Pango units) > 0 ellipsizes
  // the end past it. (A negative Pango height would count lines per paragraph.)
  std::unique_ptr<Layout> layout(double size, int maxHeight) const {
    auto made = std::make_unique<Layout>(context_);
    PangoLayout* l = made->layout;
    PangoFontDescription* description = pango_font_description_copy(face_.description);
    // The size is scaled by PANGO_SCALE because Pango sizes are in Pango units.
    pango_font_description_set_absolute_size(description, size * PANGO_SCALE);
    pango_layout_set_font_description(l, description);
    pango_font_description_free(description);
    pango_layout_set_text(l, text_.c_str(), -1);
    // Breaks at word boundaries, falling back to characters when a single word is wider than the
    // width.
    pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
    // Only a finite width is set; otherwise the layout stays unwrapped and breaks only at line
    // separators.
    if (hasWidth()) pango_layout_set_width(l, static_cast<int>(std::lround(*request_.width * PANGO_SCALE)));
    pango_layout_set_spacing(l, static_cast<int>(std::lround(request_.lineSpacing * PANGO_SCALE)));
    pango_layout_set_alignment(l, request_.alignment == TextAlignment::center     ? PANGO_ALIGN_CENTER
                                  : request_.alignment == TextAlignment::trailing ? PANGO_ALIGN_RIGHT
                                                                                  : PANGO_ALIGN_LEFT);
    // A maxHeight of 0, as fits() and the first layout in run() pass, leaves ellipsizing off.
    if (maxHeight > 0) {
      pango_layout_set_ellipsize(l, PANGO_ELLIPSIZE_END);
      pango_layout_set_height(l, maxHeight);
    }
    return made;
  }

  // How many lines the caps allow for this layout: the line limit, and the lines
  // that fit a finite height; never below one. 0 when nothing caps.
  int allowedLines(PangoLayout* l) const {
    // A line limit of zero or below becomes 1, so 0 here only ever means there is no line limit.
    int allowed = request_.lineLimit ? std::max(1, *request_.lineLimit) : 0;
    if (request_.height && std::isfinite(*request_.height)) {
      int fitting = 0;
      PangoLayoutIter* iter = pango_layout_get_iter(l);
      do {
        int top = 0, bottom = 0;
        pango_layout_iter_get_line_yrange(iter, &top, &bottom);
        if (bottom / static_cast<double>(PANGO_SCALE) > *request_.height + 0.01) break;
        ++fitting;
      } while (pango_layout_iter_next_line(iter));
      pango_layout_iter_free(iter);
      // A first line taller than the height still counts as allowed, so the text always keeps one
      // line.
      fitting = std::max(1, fitting);
      // When both a line limit and a height cap apply, the smaller count wins.
      allowed = allowed ? std::min(allowed, fitting) : fitting;
    }
    return allowed;
  }

  // The bottom of line `index` (from 0), in Pango units.
  static int bottomOfLine(PangoLayout* l, int index) {
    PangoLayoutIter* iter = pango_layout_get_iter(l);
    // Advances up to `index` lines; if the layout has fewer, it stops on the last line.
    for (int i = 0; i < index && pango_layout_iter_next_line(iter); ++i) {
    }
    int top = 0, bottom = 0;
    pango_layout_iter_get_line_yrange(iter, &top, &bottom);
    pango_layout_iter_free(iter);
    // Kept at least 1 so that, passed as maxHeight to layout(), it is positive and turns
    // ellipsizing on.
    return std::max(bottom, 1);
  }

  // Whether the text at `size` stays within its lines and, given a finite height,
  // within that height (a single line taller than the height does not fit).
  bool fits(double size) const {
    // Checks both the line cap and the total height, so a single line taller than the height fails
    // here even though allowedLines lets it through.
    auto l = layout(size, 0);
    const int allowed = allowedLines(l->layout);
    if (allowed > 0 && pango_layout_get_line_count(l->layout) > allowed) return false;
    if (!request_.height || !std::isfinite(*request_.height)) return true;
    PangoRectangle logical;
    pango_layout_get_extents(l->layout, nullptr, &logical);
    return logical.height / static_cast<double>(PANGO_SCALE) <= *request_.height + 0.01;
  }

  // The layout as shown, and what it measures.
  std::pair<std::unique_ptr<Layout>, TextMeasurement> run() const {
    const double size = request_.font.pointSize();
    double used = size;
    // Shrinks only when the text fails at full size and the scale factor allows going below it.
    if (!fits(size) && request_.minimumScaleFactor < 1) {
      double lo = size * std::max(0.0, request_.minimumScaleFactor), hi = size;
      // If even the smallest size fails, there is no bisection: the text uses that size and relies
      // on ellipsizing. Otherwise lo always fits and hi fails. Example: size 20 with factor 0.5
      // gives lo 10 and hi 20. Mid 15 fits, so lo becomes 15. Mid 17.5 fails, so hi becomes 17.5,
      // and so on for shrinkBisectionSteps rounds.
      if (fits(lo)) {
        for (int step = 0; step < defaults::shrinkBisectionSteps; ++step) {
          const double mid = (lo + hi) / 2;
          (fits(mid) ? lo : hi) = mid;
        }
      }
      used = lo;
    }
    auto plain = layout(used, 0);
    const int allowed = allowedLines(plain->layout);
    const bool overflow = allowed > 0 && pango_layout_get_line_count(plain->layout) > allowed;
    auto final = overflow ? layout(used, bottomOfLine(plain->layout, allowed - 1)) : std::move(plain);
    PangoRectangle logical;
    pango_layout_get_extents(final->layout, nullptr, &logical);
    TextMeasurement m;
    m.size = {logical.width / static_cast<double>(PANGO_SCALE), logical.height / static_cast<double>(PANGO_SCALE)};
    // The reported width never exceeds the requested finite width.
    if (hasWidth()) m.size.width = std::min(m.size.width, *request_.width);
    m.lineCount = pango_layout_get_line_count(final->layout);
    m.requestedSize = size;
    m.usedSize = used;
    m.face = face_.fullName;
    // True when either the line check found overflow or Pango reports that it ellipsized the final
    // layout.
    m.ellipsized = overflow || pango_layout_is_ellipsized(final->layout);
    return {std::move(final), m};
  }

 private:
  bool hasWidth() const { return request_.width && std::isfinite(*request_.width); }

  const TextRequest& request_;
  const ResolvedFace& face_;
  PangoContext* context_;
  std::string text_;
};
}  // namespace

TextMeasurement measureText(const TextRequest& request) {
  FontLibrary& library = FontLibrary::current();
  // The face is resolved before the lock is taken; only the measurement is returned, and the
  // layout is freed with the temporary.
  const ResolvedFace face = library.resolve(request.font);
  std::lock_guard lock(pangoMutex());
  return Measurer(request, face, contextFor(library)).run().second;
}

int unknownGlyphCount(const std::string& text, const Font& font) {
  FontLibrary& library = FontLibrary::current();
  const ResolvedFace face = library.resolve(font);
  std::lock_guard lock(pangoMutex());
  // The request carries only text and font: with no width, height or line limit, nothing wraps,
  // shrinks or ellipsizes before the glyphs are counted.
  TextRequest request;
  request.text = text;
  request.font = font;
  auto shown = Measurer(request, face, contextFor(library)).run();
  return pango_layout_get_unknown_glyphs_count(shown.first->layout);
}

void showText(cairo_t* cr, const TextRequest& request, Point origin) {
  FontLibrary& library = FontLibrary::current();
  const ResolvedFace face = library.resolve(request.font);
  std::lock_guard lock(pangoMutex());
  auto shown = Measurer(request, face, contextFor(library)).run();
  // The layout's top left is placed at `origin` and drawn with the context's current source, still
  // under the lock.
  cairo_move_to(cr, origin.x, origin.y);
  pango_cairo_show_layout(cr, shown.first->layout);
}

}  // namespace Quellora::platform::ui
