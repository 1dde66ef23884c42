/*
 * Renders a node tree into cairo, one node at a time. renderNode applies the node's transform and
 * picks one of four paths: shadows, vibrancy, opacity below 1, or direct drawing. paintBody
 * applies the node's clips and mask around drawContent, which draws the node itself and then
 * recurses into renderNode for each child in drawing order. drawingBox and subtreeBox estimate the
 * device-pixel area a subtree and its shadows can touch, which limits the size of groups and of
 * the shadow image surface. Shadows are composited by repeatedly reading the content's alpha,
 * blurring it and painting the shadow colour beneath the content.
 */
#include "platform/ui/Renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Defaults.h"
#include "platform/ui/Nodes.h"
#include "platform/ui/ShadowBlur.h"
#include "platform/ui/ShapePainter.h"

namespace Quellora::platform::ui {

namespace {
// cairo's field order is xx, yx, xy, yy, x0, y0, matching a, b, c, d, tx, ty.
cairo_matrix_t matrixOf(const Affine& e) { return {e.a, e.b, e.c, e.d, e.tx, e.ty}; }

// A box in device pixels.
struct Box {
  // Starts inverted so the first add sets all four edges; a box with nothing added stays empty.
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  void add(double x, double y) {
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }
  // Also empty for zero area or NaN edges.
  bool isEmpty() const { return !(x1 > x0 && y1 > y0); }
};

// How far a node's shadows reach beyond what casts them, in device pixels.
double shadowReach(const Node& node, const cairo_matrix_t& m) {
  // The square root of the determinant's absolute value is the mean scale; for example, scaling
  // both axes by 2 gives 2.
  const double unit = std::sqrt(std::abs(m.xx * m.yy - m.xy * m.yx));
  // Nested blurs add their variances: three standard deviations of the sum, plus the offsets.
  double variance = 0, offsets = 0;
  for (const Shadow& s : node.shadows) {
    // Each radius counts as two standard deviations. Shadows of radius 4 and 6 give variance 4 + 9
    // = 13 and a spread of 3√13 ≈ 10.8 before the offsets are added.
    variance += s.radius * s.radius / 4;
    offsets += std::hypot(s.x, s.y);
  }
  return node.shadows.empty() ? 0 : (3 * std::sqrt(variance) + offsets) * unit + 2;
}

// The device box of a subtree drawn under `m` (the matrix outside its effect).
void subtreeBox(const Node& node, cairo_matrix_t m, Box& box, double& reach) {
  const Affine e = node.effect();
  if (!e.isIdentity()) {
    const cairo_matrix_t local = matrixOf(e);
    // Gives local-then-outer: the node's effect is applied first, then the outer matrix.
    cairo_matrix_multiply(&m, &local, &m);
  }
  const Rect f = node.inkBounds();
  // All four corners are transformed, so rotated and skewed frames are covered.
  for (Point p : {f.origin, Point{f.origin.x + f.size.width, f.origin.y}, Point{f.origin.x, f.origin.y + f.size.height},
                  Point{f.origin.x + f.size.width, f.origin.y + f.size.height}}) {
    cairo_matrix_transform_point(&m, &p.x, &p.y);
    box.add(p.x, p.y);
  }
  // Reach is summed over the whole subtree rather than maximized, which never underestimates it.
  reach += shadowReach(node, m);
  for (auto& child : node.children) subtreeBox(*child, m, box, reach);
}

// The device box a node's subtree and its shadows can draw in, with a margin;
// `cr` is under the node's own effect.
Box drawingBox(cairo_t* cr, const Node& node) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  const Affine e = node.effect();
  // renderNode has already applied this effect to `cr`; undoing it recovers the outer matrix that
  // subtreeBox expects. renderNode never gets here with a singular effect.
  if (auto inverse = e.inverted(); inverse && !e.isIdentity()) {
    const cairo_matrix_t undo = matrixOf(*inverse);
    cairo_matrix_multiply(&m, &undo, &m);
  }
  Box box;
  double reach = 0;
  subtreeBox(node, m, box, reach);
  if (box.isEmpty()) return box;
  // For example, a box from 10.3 to 50.6 with no shadows grows to 6 .. 55.
  const double margin = reach + 2;
  return {std::floor(box.x0 - margin), std::floor(box.y0 - margin), std::ceil(box.x1 + margin),
          std::ceil(box.y1 + margin)};
}

// Clips to the drawing box, so that groups are no larger than that.
void clipToSubtree(cairo_t* cr, const Node& node) {
  // The rectangle is built under the identity matrix, so it is in device pixels. Restoring keeps
  // it, because cairo's save and restore do not save the path. The clip then applies in the
  // restored state.
  const Box box = drawingBox(cr, node);
  if (box.isEmpty()) return;
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_rectangle(cr, box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
  cairo_restore(cr);
  cairo_clip(cr);
}

// Each child goes through renderNode, so it gets its own effect, opacity, shadows and mask.
void drawContent(Canvas& canvas, const Node& node) {
  node.draw(canvas);
  for (Node* child : node.drawingOrder()) renderNode(canvas, *child);
}

// The content inside the node's clips, through the mask when there is one. (A
// shadow is cast by the clipped content, so it shows outside the clip.)
void paintBody(Canvas& canvas, const Node& node) {
  cairo_t* cr = canvas.cr;
  cairo_save(cr);
  if (node.clips) {
    addRect(cr, node.frame);
    cairo_clip(cr);
  }
  // Only shape nodes can act as clip shapes; any other kind is ignored.
  if (auto* shape = dynamic_cast<const ShapeNode*>(node.clipShape.get())) {
    addOutline(cr, *shape);
    cairo_clip(cr);
  }
  if (!node.mask) {
    drawContent(canvas, node);
    cairo_restore(cr);
    return;
  }
  // Content and mask are rendered as separate groups. The mask node goes through renderNode, so
  // its own opacity and effect count. The content then shows only where the mask has alpha.
  cairo_push_group(cr);
  drawContent(canvas, node);
  cairo_pattern_t* content = cairo_pop_group(cr);
  cairo_push_group(cr);
  renderNode(canvas, *node.mask);
  cairo_pattern_t* mask = cairo_pop_group(cr);
  cairo_set_source(cr, content);
  cairo_mask(cr, mask);
  cairo_pattern_destroy(mask);
  cairo_pattern_destroy(content);
  cairo_restore(cr);
}

// The device rectangle the clip leaves, in whole pixels.
Box clipBox(cairo_t* cr) {
  // Extents are read under the identity matrix, so they come out in device pixels.
  cairo_save(cr);
  cairo_identity_matrix(cr);
  Box box;
  cairo_clip_extents(cr, &box.x0, &box.y0, &box.x1, &box.y1);
  cairo_restore(cr);
  return box;
}

// The offscreen surface covers the drawing box cut to the current clip. When nothing of it is
// visible, the node and its subtree are not drawn at all.
void paintWithShadows(Canvas& canvas, const Node& node, double opacity) {
  cairo_t* cr = canvas.cr;
  cairo_matrix_t outer;
  cairo_get_matrix(cr, &outer);
  const Box box = drawingBox(cr, node), clip = clipBox(cr);
  const double x0 = std::max(box.x0, std::floor(clip.x0)), y0 = std::max(box.y0, std::floor(clip.y0));
  const double x1 = std::min(box.x1, std::ceil(clip.x1)), y1 = std::min(box.y1, std::ceil(clip.y1));
  if (!(x1 > x0 && y1 > y0)) return;
  const int width = static_cast<int>(x1 - x0), height = static_cast<int>(y1 - y0);

  cairo_surface_t* content = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  {
    cairo_t* sub = cairo_create(content);
    cairo_matrix_t m = outer;
    // Shifts the translation so that device pixel (x0, y0) lands on the surface origin.
    m.x0 -= x0;
    m.y0 -= y0;
    cairo_set_matrix(sub, &m);
    Canvas subCanvas(sub, canvas.time(), canvas.scale());
    paintBody(subCanvas, node);
    // Animation deadlines found while drawing offscreen are passed on to the real canvas.
    if (const auto& next = subCanvas.nextChange()) canvas.changesAt(*next);
    cairo_destroy(sub);
  }
  const double unit = std::sqrt(std::abs(outer.xx * outer.yy - outer.xy * outer.yx));
  // Each shadow wraps the image built so far, so a later shadow is cast by the content together
  // with the earlier shadows.
  for (const Shadow& shadow : node.shadows) {
    // Flushed before the raw bytes are read; the alpha surface is marked dirty after they are
    // written.
    cairo_surface_flush(content);
    cairo_surface_t* alpha = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    cairo_surface_flush(alpha);
    const unsigned char* from = cairo_image_surface_get_data(content);
    unsigned char* to = cairo_image_surface_get_data(alpha);
    const int fromStride = cairo_image_surface_get_stride(content), toStride = cairo_image_surface_get_stride(alpha);
    for (int y = 0; y < height; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(from + static_cast<ptrdiff_t>(y) * fromStride);
      unsigned char* out = to + static_cast<ptrdiff_t>(y) * toStride;
      // In native-endian ARGB32 pixels, the top byte of each 32-bit word is alpha.
      for (int x = 0; x < width; ++x) out[x] = static_cast<unsigned char>(row[x] >> 24);
    }
    // A standard deviation of radius/2, scaled to device pixels; this is the same spread that
    // shadowReach allows for.
    blurAlpha(to, width, height, static_cast<size_t>(toStride), std::abs(shadow.radius) / 2 * unit);
    cairo_surface_mark_dirty(alpha);

    cairo_surface_t* layered = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* sub = cairo_create(layered);
    Canvas shadowCanvas(sub, canvas.time(), canvas.scale());
    // The offset moves as a distance, ignoring translation. A non-finite offset or a colour that
    // cannot be set drops only this shadow; the content is still copied over.
    if (std::isfinite(shadow.x) && std::isfinite(shadow.y) && shadowCanvas.setSource(shadow.color)) {
      double dx = shadow.x, dy = shadow.y;
      cairo_matrix_transform_distance(&outer, &dx, &dy);
      cairo_mask_surface(sub, alpha, dx, dy);
    }
    // The content goes over its shadow.
    cairo_set_source_surface(sub, content, 0, 0);
    cairo_paint(sub);
    cairo_destroy(sub);
    cairo_surface_destroy(alpha);
    cairo_surface_destroy(content);
    // The layered surface now holds the image; the previous content surface was destroyed just
    // above.
    content = layered;
  }
  cairo_save(cr);
  // The identity matrix makes (x0, y0) device coordinates; the opacity applies once, to the whole
  // composite.
  cairo_identity_matrix(cr);
  cairo_set_source_surface(cr, content, x0, y0);
  cairo_paint_with_alpha(cr, opacity);
  cairo_restore(cr);
  cairo_surface_destroy(content);
}
}  // namespace

void renderNode(Canvas& canvas, const Node& node) {
  // Requests another frame even for an invisible node, because the check comes before the opacity
  // test.
  if (node.animating) canvas.changesAt(canvas.time() + defaults::frameInterval);
  // Also skips a NaN opacity.
  if (!(node.opacity > 0)) return;
  cairo_t* cr = canvas.cr;
  cairo_save(cr);
  if (const Affine e = node.effect(); !e.isIdentity()) {
    // A singular effect draws nothing; the restore balances the save.
    if (!e.inverted()) {
      cairo_restore(cr);
      return;
    }
    const cairo_matrix_t m = matrixOf(e);
    cairo_transform(cr, &m);
  }
  // Opacity above 1 is clamped to 1.
  const double opacity = std::min(node.opacity, 1.0);
  if (!node.shadows.empty()) {
    paintWithShadows(canvas, node, opacity);
  } else if (node.vibrant) {
    clipToSubtree(cr, node);
    cairo_push_group(cr);
    paintBody(canvas, node);
    cairo_pattern_t* content = cairo_pop_group(cr);
    canvas.paintVibrant(content, opacity);
    cairo_pattern_destroy(content);
  } else if (opacity < 1) {
    clipToSubtree(cr, node);
    cairo_push_group(cr);
    paintBody(canvas, node);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, opacity);
  } else {
    // The clip keeps the two groups in paintBody's mask path no larger than the subtree can draw.
    if (node.mask) clipToSubtree(cr, node);
    paintBody(canvas, node);
  }
  cairo_restore(cr);
}

}  // namespace Quellora::platform::ui
