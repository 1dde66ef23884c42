/*
 * Renders layer trees and images with cairo, and shapes text with Pango. drawLayer moves to the
 * layer's position, rotates, then brings the anchor to the origin; it paints the background,
 * applies the clip, draws the content and the sublayers, and strokes the border, in that order.
 * When opacity is below 1 it draws all of this into a group and composites it once. The content
 * drawn depends on the layer's dynamic type: text, shape or image. paintBlurred rasterises a
 * pattern's alpha, blurs it and paints a colour through it, and text shadows use it.
 */
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/FontLibrary.h"
#include "platform/ui/HostedNode.h"
#include "platform/ui/HostedView.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/ImageLoader.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayerDrawing.h"
#include "platform/ui/ShadowBlur.h"
#include "platform/ui/ShapePainter.h"

namespace Quellora::platform::ui {

namespace {
void setColor(cairo_t* cr, const Color& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

// All four corners share one radius.
void traceBounds(cairo_t* cr, const Rect& bounds, double cornerRadius) {
  addRoundedRect(cr, bounds, {cornerRadius, cornerRadius, cornerRadius, cornerRadius});
}

// Maps stored pixels (w x h) to where a picture of this orientation shows them.
void orient(cairo_t* cr, imaging::Orientation orientation, double w, double h) {
  using O = imaging::Orientation;
  cairo_matrix_t m;
  // The caller has already scaled to surface pixels, so this maps stored pixel coordinates into
  // the shown picture; up, and any value not listed, leaves the space as it is.
  switch (orientation) {
    case O::upMirrored: cairo_matrix_init(&m, -1, 0, 0, 1, w, 0); break;
    case O::down: cairo_matrix_init(&m, -1, 0, 0, -1, w, h); break;
    case O::downMirrored: cairo_matrix_init(&m, 1, 0, 0, -1, 0, h); break;
    case O::leftMirrored: cairo_matrix_init(&m, 0, 1, 1, 0, 0, 0); break;
    // Orientations that swap axes use h as the shown width: for right, pixel (x, y) goes to (h −
    // y, x).
    case O::right: cairo_matrix_init(&m, 0, 1, -1, 0, h, 0); break;
    case O::rightMirrored: cairo_matrix_init(&m, 0, -1, -1, 0, h, w); break;
    case O::left: cairo_matrix_init(&m, 0, -1, 1, 0, 0, w); break;
    default: return;
  }
  cairo_transform(cr, &m);
}

// A PangoLayout of the text layer's text in the UI's fonts, wrapped at word
// boundaries (inside a word when it alone is too long) to the layer's width and
// its lines aligned within that width.
PangoLayout* textLayout(const TextLayer& layer) {
  FontLibrary& fonts = FontLibrary::current();
  PangoContext* context = fonts.createContext();
  PangoLayout* layout = pango_layout_new(context);
  // The layout keeps its own reference to the context, so the reference from createContext is
  // released here.
  g_object_unref(context);
  // The description is copied so that the size set below changes only this layout's copy.
  PangoFontDescription* description = pango_font_description_copy(fonts.resolve(layer.font).description);
  pango_font_description_set_absolute_size(description, layer.font.pointSize() * PANGO_SCALE);
  pango_layout_set_font_description(layout, description);
  pango_font_description_free(description);
  pango_layout_set_text(layout, layer.text.c_str(), -1);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  // A negative bounds width is clamped to 0, because Pango reads -1 as no wrapping.
  pango_layout_set_width(layout, static_cast<int>(std::lround(std::max(layer.bounds.size.width, 0.0) * PANGO_SCALE)));
  pango_layout_set_alignment(layout, layer.alignment == TextLayer::Alignment::leading  ? PANGO_ALIGN_LEFT
                                     : layer.alignment == TextLayer::Alignment::center ? PANGO_ALIGN_CENTER
                                                                                       : PANGO_ALIGN_RIGHT);
  return layout;
}

void drawText(cairo_t* cr, const TextLayer& layer) {
  PangoLayout* layout = textLayout(layer);
  PangoRectangle logical;
  // The logical height of all lines decides the vertical centring. Example: bounds 100 high and
  // text 40 high give an offset of 30; text taller than the bounds starts above them.
  pango_layout_get_extents(layout, nullptr, &logical);
  const double height = logical.height / double(PANGO_SCALE);
  const double x = layer.bounds.origin.x;
  const double y = layer.bounds.origin.y + (layer.bounds.size.height - height) / 2;
  // cairo_fill and cairo_stroke consume the current path, so each pass rebuilds the glyph
  // outlines.
  auto trace = [&](double dx, double dy) {
    cairo_new_path(cr);
    cairo_move_to(cr, x + dx, y + dy);
    pango_cairo_layout_path(cr, layout);
  };
  if (layer.shadow) {
    // The shadow is filled opaque into a group and only its alpha is used; paintBlurred then blurs
    // it and tints it beneath the text.
    cairo_push_group(cr);
    trace(layer.shadow->offset.x, layer.shadow->offset.y);
    setColor(cr, Color::black());
    cairo_fill(cr);
    cairo_pattern_t* shape = cairo_pop_group(cr);
    paintBlurred(cr, shape, layer.shadow->color, layer.shadow->radius);
    cairo_pattern_destroy(shape);
  }
  // The stroke is drawn before the fill, so the fill covers its inner half and only the outer half
  // shows.
  if (layer.strokeColor && layer.strokeWidth > 0) {
    trace(0, 0);
    setColor(cr, *layer.strokeColor);
    cairo_set_line_width(cr, layer.strokeWidth);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
  }
  trace(0, 0);
  setColor(cr, layer.foregroundColor);
  cairo_fill(cr);
  g_object_unref(layout);
}

void drawShape(cairo_t* cr, const ShapeLayer& layer) {
  if (layer.fillColor) {
    // Each pass re-adds the path, because cairo_fill clears it.
    addPath(cr, layer.path);
    setColor(cr, *layer.fillColor);
    cairo_fill(cr);
  }
  if (layer.strokeColor && layer.lineWidth > 0) {
    addPath(cr, layer.path);
    setColor(cr, *layer.strokeColor);
    cairo_set_line_width(cr, layer.lineWidth);
    // An empty dash vector gives a solid line, and the dash is reset afterwards so that later
    // strokes on this context are solid.
    cairo_set_dash(cr, layer.lineDash.data(), static_cast<int>(layer.lineDash.size()), 0);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
  }
}

void drawContent(cairo_t* cr, const Layer& layer) {
  // The first matching subclass wins, and a plain Layer draws no content.
  if (auto* text = dynamic_cast<const TextLayer*>(&layer)) return drawText(cr, *text);
  if (auto* shape = dynamic_cast<const ShapeLayer*>(&layer)) return drawShape(cr, *shape);
  if (auto* image = dynamic_cast<const ImageLayer*>(&layer)) {
    drawImage(cr, image->contents, layer.bounds, image->fills, std::nullopt);
  }
}
}  // namespace

void paintBlurred(cairo_t* cr, cairo_pattern_t* shape, const Color& color, double radius) {
  // Render the shape's alpha at device resolution over the clip, blur it, paint through it.
  double x0, y0, x1, y1;
  // Only the current clip area is rasterised, so the mask is the size of the clip.
  cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
  double sx = 1, sy = 0;
  // The device length of one user unit gives the scale, so the mask has device resolution. The
  // floor of 0.001 keeps the divisions below finite. Example: at scale 2, a 100x50 clip gives a
  // 200x100 mask.
  cairo_user_to_device_distance(cr, &sx, &sy);
  const double scale = std::max(std::hypot(sx, sy), 1e-3);
  const int width = static_cast<int>(std::ceil((x1 - x0) * scale)), height = static_cast<int>(std::ceil((y1 - y0) * scale));
  if (width <= 0 || height <= 0) return;
  cairo_surface_t* alpha = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
  cairo_t* ac = cairo_create(alpha);
  cairo_scale(ac, scale, scale);
  cairo_translate(ac, -x0, -y0);
  cairo_set_source(ac, shape);
  cairo_paint(ac);
  cairo_destroy(ac);
  // cairo requires a flush before its pixels are written directly and mark_dirty after.
  cairo_surface_flush(alpha);
  blurAlpha(cairo_image_surface_get_data(alpha), width, height,
            static_cast<size_t>(cairo_image_surface_get_stride(alpha)), radius * scale / 2);
  cairo_surface_mark_dirty(alpha);
  cairo_save(cr);
  // These undo the offset and the scale, so mask pixel (0, 0) lands on the clip's top-left corner.
  cairo_translate(cr, x0, y0);
  cairo_scale(cr, 1 / scale, 1 / scale);
  setColor(cr, color);
  cairo_mask_surface(cr, alpha, 0, 0);
  cairo_restore(cr);
  cairo_surface_destroy(alpha);
}

void drawImage(cairo_t* cr, const imaging::Image& image, const Rect& rect, bool fill,
               const std::optional<Color>& templateColor) {
  auto bitmap = image.renderedBitmap();
  // No rendered bitmap, or an empty decoded surface, draws nothing.
  if (!bitmap) return;
  ImageSource source{.kind = ImageSource::Kind::bitmap,
                     .bitmap = std::make_shared<const imaging::Bitmap>(*bitmap),
                     .bitmapScale = image.scale()};
  auto pixels = loadPixels(source);
  if (!pixels || pixels->size.width <= 0 || pixels->size.height <= 0) return;
  const bool turned = imaging::swapsAxes(image.orientation());
  // For orientations that swap axes, a 300x200 stored picture is measured as 200x300.
  const Size shown = turned ? Size{pixels->size.height, pixels->size.width} : pixels->size;
  const double sx = rect.size.width / shown.width, sy = rect.size.height / shown.height;
  // Fit takes the smaller ratio and fill the larger. Example: a 200x100 image in a 100x100 rect
  // scales by 0.5 to fit (100x50, 25 down) or by 1 to fill (50 left, cropped by the clip).
  const double s = fill ? std::max(sx, sy) : std::min(sx, sy);
  const int width = cairo_image_surface_get_width(pixels->surface.get());
  // perPixel folds the ratio between the reported size and the surface's pixel width into s, so
  // the surface, drawn in its own pixel coordinates, comes out at the shown size times s.
  const double perPixel = s * pixels->size.width / std::max(width, 1);
  cairo_save(cr);
  cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
  cairo_clip(cr);
  cairo_translate(cr, rect.origin.x + (rect.size.width - shown.width * s) / 2,
                  rect.origin.y + (rect.size.height - shown.height * s) / 2);
  cairo_scale(cr, perPixel, perPixel);
  orient(cr, image.orientation(), width, cairo_image_surface_get_height(pixels->surface.get()));
  // A template uses only the surface's alpha, painted in the given colour; otherwise the pixels
  // are painted as they are.
  if (templateColor) {
    setColor(cr, *templateColor);
    cairo_mask_surface(cr, pixels->surface.get(), 0, 0);
  } else {
    cairo_set_source_surface(cr, pixels->surface.get(), 0, 0);
    cairo_paint(cr);
  }
  cairo_restore(cr);
}

void drawLayer(cairo_t* cr, const Layer& layer) {
  // Hidden or fully transparent layers are skipped together with their sublayers.
  if (layer.isHidden || layer.opacity <= 0) return;
  cairo_save(cr);
  // The layer's space: bounds origin at the anchor-relative position, rotated about the anchor.
  const double ax = layer.bounds.origin.x + layer.anchorPoint.x * layer.bounds.size.width;
  const double ay = layer.bounds.origin.y + layer.anchorPoint.y * layer.bounds.size.height;
  // The order matters: translate to the position, rotate, then move the anchor to the origin. This
  // mirrors Layer::toSuperlayer. Example: bounds (0, 0, 100, 40) with a centre anchor give ax = 50
  // and ay = 20.
  cairo_translate(cr, layer.position.x, layer.position.y);
  cairo_rotate(cr, layer.zRotation);
  cairo_translate(cr, -ax, -ay);
  // Below full opacity the layer and its sublayers are composited once, so overlaps inside the
  // layer do not show through each other.
  const bool grouped = layer.opacity < 1;
  if (grouped) cairo_push_group(cr);
  if (layer.backgroundColor) {
    traceBounds(cr, layer.bounds, layer.cornerRadius);
    setColor(cr, *layer.backgroundColor);
    cairo_fill(cr);
  }
  // The clip is set after the background and lasts until the restore, so the content and the
  // sublayers are cut to the rounded bounds.
  if (layer.masksToBounds) {
    traceBounds(cr, layer.bounds, layer.cornerRadius);
    cairo_clip(cr);
  }
  drawContent(cr, layer);
  for (const auto& sublayer : layer.sublayers()) drawLayer(cr, *sublayer);
  if (layer.borderWidth > 0) {
    // The clip is reset so that it does not cut the border. The stroke is inset by half its width
    // so it lies inside the bounds, and the inner radius shrinks to match. Example: width 4 on
    // 100x40 with radius 10 strokes (2, 2, 96, 36) with radius 8.
    cairo_reset_clip(cr);
    const double half = layer.borderWidth / 2;
    traceBounds(cr,
                {{layer.bounds.origin.x + half, layer.bounds.origin.y + half},
                 {layer.bounds.size.width - layer.borderWidth, layer.bounds.size.height - layer.borderWidth}},
                std::max(layer.cornerRadius - half, 0.0));
    setColor(cr, layer.borderColor);
    cairo_set_line_width(cr, layer.borderWidth);
    cairo_stroke(cr);
  }
  if (grouped) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, layer.opacity);
  }
  cairo_restore(cr);
}

void HostedNode::draw(Canvas& canvas) const {
  if (!view) return;
  view->draw(canvas.cr, frame, canvas.time());
  // The view's next change time is passed to the canvas, so that it redraws at that time.
  if (auto next = view->nextChange(canvas.time())) canvas.changesAt(*next);
}

void HostedView::draw(cairo_t* cr, const Rect& rect, TimePoint) const {
  // The layer's frame is reset to the rect's size at origin zero on every draw; the translate then
  // places it, so the layer's geometry stays local to the rect.
  layer->setFrame({{0, 0}, rect.size});
  cairo_save(cr);
  cairo_translate(cr, rect.origin.x, rect.origin.y);
  drawLayer(cr, *layer);
  cairo_restore(cr);
}

void ImageView::draw(cairo_t* cr, const Rect& rect, TimePoint t) const {
  const imaging::Image& shown = shownImage(t);
  // An image view always fits, never fills, and passes a tint only when templateRendering is set.
  drawImage(cr, shown, imageRect(rect), false, templateRendering ? std::optional<Color>(effectiveTint()) : std::nullopt);
}

}  // namespace Quellora::platform::ui
