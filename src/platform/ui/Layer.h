#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/imaging/Image.h"
#include "quellora/platform/ui/Color.h"
#include "quellora/platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/PathData.h"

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

// Text in its bounds: wrapped at word boundaries to the bounds' width (never
// truncated), its lines aligned across and the block centred down the bounds;
// filled, optionally stroked, optionally over a blurred shadow.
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

class ShapeLayer final : public Layer {
 public:
  PathData path;  // in the layer's space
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
