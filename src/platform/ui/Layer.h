#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/imaging/Image.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"

namespace Quellora::platform::ui {

// A retained layer: bounds and position in its superlayer (placed by its anchor
// point), a rotation about the anchor, fill, border, corner radius, opacity and
// sublayers drawn in order. Camera previews and hosted views draw through it.
class Layer : public std::enable_shared_from_this<Layer> {
 public:
  Layer() = default;
  virtual ~Layer() = default;
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  std::string name;
  Rect bounds;            // origin: the coordinate of the layer's top-left corner in its own space
  Point position;         // where the anchor point sits in the superlayer
  Point anchorPoint{0.5, 0.5};  // unit coordinates of the bounds
  double zRotation = 0;   // radians, clockwise on screen
  std::optional<Color> backgroundColor;
  double borderWidth = 0;
  Color borderColor = Color::black();
  double cornerRadius = 0;
  double opacity = 1;
  bool isHidden = false;
  bool masksToBounds = false;

  // The rectangle the layer covers in its superlayer (before rotation); setting it
  // keeps the anchor point.
  Rect frame() const;
  void setFrame(const Rect& frame);

  const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
  Layer* superlayer() const { return superlayer_; }
  void addSublayer(std::shared_ptr<Layer> layer);
  void insertSublayer(std::shared_ptr<Layer> layer, size_t index);
  void removeFromSuperlayer();
  void removeAllSublayers();
  // The first layer of this tree (itself included) with the name, depth first.
  std::shared_ptr<Layer> find(const std::string& layerName);

  // Maps a point of this layer's space to its superlayer's.
  Point toSuperlayer(Point p) const;

 private:
  std::vector<std::shared_ptr<Layer>> sublayers_;
  Layer* superlayer_ = nullptr;
};

struct LayerShadow {
  Color color = Color::black().opacity(0.33);
  double radius = 3;  // blur radius
  Point offset{0, 0};
};

// One line of text in its bounds: filled, optionally stroked, optionally over a blurred shadow.
class TextLayer final : public Layer {
 public:
  std::string text;
  Font font = Font::system(17);
  Color foregroundColor = Color::white();
  std::optional<Color> strokeColor;
  double strokeWidth = 0;
  std::optional<LayerShadow> shadow;
  enum class Alignment { leading, center, trailing } alignment = Alignment::center;
};

// A path of straight and cubic segments in the layer's space.
class LayerPath {
 public:
  struct Element {
    enum class Kind { move, line, curve, close } kind;
    std::vector<Point> points;  // 1 for move and line, 3 for curve, none for close
  };
  void moveTo(Point p) { elements_.push_back({Element::Kind::move, {p}}); }
  void lineTo(Point p) { elements_.push_back({Element::Kind::line, {p}}); }
  void curveTo(Point c1, Point c2, Point p) { elements_.push_back({Element::Kind::curve, {c1, c2, p}}); }
  void close() { elements_.push_back({Element::Kind::close, {}}); }
  void addRect(const Rect& r);
  void addRoundedRect(const Rect& r, double radius);
  void addEllipse(const Rect& r);
  const std::vector<Element>& elements() const { return elements_; }
  bool isEmpty() const { return elements_.empty(); }
  // The bounding box of the points (control points included).
  Rect boundingBox() const;

 private:
  std::vector<Element> elements_;
};

class ShapeLayer final : public Layer {
 public:
  LayerPath path;
  std::optional<Color> fillColor;
  std::optional<Color> strokeColor;
  double lineWidth = 1;
  std::vector<double> lineDash;
};

// An image scaled into the bounds (aspect fit unless told to fill).
class ImageLayer final : public Layer {
 public:
  imaging::Image contents;
  bool fills = false;
};

}  // namespace Quellora::platform::ui
