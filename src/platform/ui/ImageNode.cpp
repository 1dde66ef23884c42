/*
 * Measures and draws image nodes. The face for a clock time is chosen by step number modulo the
 * face count. It is drawn either as a symbol in the foreground colour or as a surface scaled to
 * fill the node's frame.
 */
#include "platform/ui/ImageNode.h"

#include <cairo.h>

#include <cmath>

#include "platform/ui/Canvas.h"
#include "platform/ui/Steps.h"
#include "platform/ui/Symbols.h"

namespace Quellora::platform::ui {

Size ImageNode::measure(const Proposal& p) {
  if (faces.empty()) return {};
  const Size natural = faces.front().size;
  if (!resizable) return natural;
  // A resizable image takes each finite proposed axis and keeps its natural length on absent or
  // infinite ones: natural 40 × 30 with width 100 and no height gives 100 × 30.
  auto axis = [](const std::optional<double>& v, double fallback) { return v && std::isfinite(*v) ? *v : fallback; };
  return {axis(p.width, natural.width), axis(p.height, natural.height)};
}

bool ImageNode::takesTurns() const {
  return faces.size() > 1 && secondsPerFrame > 0 && std::isfinite(secondsPerFrame);
}

const ImageFace* ImageNode::faceAt(TimePoint t) const {
  if (faces.empty()) return nullptr;
  if (!takesTurns()) return &faces.front();
  const double step = stepAt(start, secondsPerFrame, t);
  // With 3 faces, step 7 shows faces[7 mod 3], that is faces[1].
  return &faces[static_cast<size_t>(std::fmod(step, static_cast<double>(faces.size())))];
}

void ImageNode::draw(Canvas& canvas) const {
  if (takesTurns()) {
    // Tells the canvas when the next face is due so it draws again then, even when the checks
    // below draw nothing this time.
    if (auto next = nextStep(start, secondsPerFrame, canvas.time())) canvas.changesAt(*next);
  }
  const ImageFace* face = faceAt(canvas.time());
  if (!face || !(frame.size.width > 0) || !(frame.size.height > 0)) return;
  cairo_t* cr = canvas.cr;
  if (!face->pixels) {
    if (canvas.setSource(foreground)) drawSymbol(cr, face->symbol, frame);
    return;
  }
  cairo_surface_t* surface = face->pixels->surface.get();
  const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  if (width <= 0 || height <= 0) return;
  cairo_save(cr);
  cairo_translate(cr, frame.origin.x, frame.origin.y);
  // Stretches the surface's pixel grid onto the frame, so the image fills it whatever its aspect.
  cairo_scale(cr, frame.size.width / width, frame.size.height / height);
  if (isTemplate) {
    // A template uses only the surface's alpha, as a mask over the foreground colour.
    if (canvas.setSource(foreground)) cairo_mask_surface(cr, surface, 0, 0);
  } else {
    cairo_set_source_surface(cr, surface, 0, 0);
    // Padding repeats the edge pixels when the scaled pattern is filtered, instead of blending
    // transparency in at the borders.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

}  // namespace Quellora::platform::ui
