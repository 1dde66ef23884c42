/*
 * Holds spacing, padding, grid and camera-overlay measurements, derives edge insets and overlay
 * sizes from them, and converts them to and from JSON. The inset getters feed the padding helpers.
 * The overlay methods compute sizes from a width the caller passes in, such as a screen width.
 * decode, encode and operator== cover the same fields, with gridColumns read as a whole number and
 * maxContentWidth as the only optional value.
 */
#include "quellora/SDKLayoutConfig.h"

#include <nlohmann/json.hpp>

#include "platform/ui/Views.h"
#include "sdk/JSONFields.h"

namespace Quellora {

using platform::ui::Edge;
using platform::ui::EdgeInsets;
using platform::ui::View;

// Insets are built in the order top, horizontal, bottom, horizontal. screenVerticalInsets shows
// this by putting the top padding first and the bottom padding third. This variant zeroes top and
// bottom.
EdgeInsets SDKLayoutConfig::screenHorizontalInsets() const { return {0, screenPadding, 0, screenPadding}; }
EdgeInsets SDKLayoutConfig::screenVerticalInsets() const { return {screenTopPadding, 0, screenBottomPadding, 0}; }
EdgeInsets SDKLayoutConfig::screenInsets() const {
  return {screenTopPadding, screenPadding, screenBottomPadding, screenPadding};
}

// The overlay width is the given width minus the horizontal inset on both sides, and its height is
// that width divided by the aspect ratio. For example, width 390, inset 20 and ratio 1.5 give 350
// by about 233.3. Nothing clamps the result, so a width under twice the inset gives a negative
// size. cameraOverlayVerticalInset is not used here.
platform::ui::Size SDKLayoutConfig::documentOverlaySize(double width) const {
  const double overlayWidth = width - 2 * cameraOverlayHorizontalInset;
  return {overlayWidth, overlayWidth / documentOverlayAspectRatio};
}

// Returns a plain fraction of the given width; for example, 390 with ratio 0.7 gives 273.
double SDKLayoutConfig::faceOverlaySize(double width) const { return width * faceOverlaySizeRatio; }

// Pads all four edges from screenInsets in one call, whereas the two methods below each pad along
// one axis only.
View SDKLayoutConfig::applyScreenPadding(const View& view) const { return view.padding(screenInsets()); }
View SDKLayoutConfig::applyHorizontalPadding(const View& view) const {
  return view.padding(platform::ui::horizontalEdges, screenPadding);
}
// The top and bottom edges are padded separately, because their amounts come from two different
// fields.
View SDKLayoutConfig::applyVerticalPadding(const View& view) const {
  return view.padding(platform::ui::edge(Edge::top), screenTopPadding)
      .padding(platform::ui::edge(Edge::bottom), screenBottomPadding);
}

// content is called once, immediately, and its result becomes the stack's content with
// componentSpacing as the spacing. hStack does the same horizontally.
View SDKLayoutConfig::vStack(const std::function<View()>& content) const {
  return platform::ui::VStack({.spacing = componentSpacing}, {content()});
}
View SDKLayoutConfig::hStack(const std::function<View()>& content) const {
  return platform::ui::HStack({.spacing = componentSpacing}, {content()});
}

// Every value is required except maxContentWidth. gridColumns is read with requireWholeNumber
// rather than as a double.
SDKLayoutConfig SDKLayoutConfig::decode(const nlohmann::json& json, const std::string& path) {
  const JSONFields fields(json, path);
  SDKLayoutConfig layout;
  layout.screenPadding = fields.requireDouble("screenPadding");
  layout.screenTopPadding = fields.requireDouble("screenTopPadding");
  layout.screenBottomPadding = fields.requireDouble("screenBottomPadding");
  layout.extraSmallSpacing = fields.requireDouble("extraSmallSpacing");
  layout.smallSpacing = fields.requireDouble("smallSpacing");
  layout.componentSpacing = fields.requireDouble("componentSpacing");
  layout.largeSpacing = fields.requireDouble("largeSpacing");
  layout.extraLargeSpacing = fields.requireDouble("extraLargeSpacing");
  layout.sectionHeaderSpacing = fields.requireDouble("sectionHeaderSpacing");
  layout.sectionContentSpacing = fields.requireDouble("sectionContentSpacing");
  layout.betweenSectionsSpacing = fields.requireDouble("betweenSectionsSpacing");
  layout.listItemSpacing = fields.requireDouble("listItemSpacing");
  layout.gridItemSpacing = fields.requireDouble("gridItemSpacing");
  layout.gridColumns = fields.requireWholeNumber("gridColumns");
  layout.maxContentWidth = fields.optionalDouble("maxContentWidth");
  layout.minTouchTargetSize = fields.requireDouble("minTouchTargetSize");
  layout.cameraOverlayHorizontalInset = fields.requireDouble("cameraOverlayHorizontalInset");
  layout.cameraOverlayVerticalInset = fields.requireDouble("cameraOverlayVerticalInset");
  layout.documentOverlayAspectRatio = fields.requireDouble("documentOverlayAspectRatio");
  layout.faceOverlaySizeRatio = fields.requireDouble("faceOverlaySizeRatio");
  return layout;
}

nlohmann::json SDKLayoutConfig::encode() const {
  nlohmann::json json = nlohmann::json::object();
  putNumber(json, "screenPadding", screenPadding);
  putNumber(json, "screenTopPadding", screenTopPadding);
  putNumber(json, "screenBottomPadding", screenBottomPadding);
  putNumber(json, "extraSmallSpacing", extraSmallSpacing);
  putNumber(json, "smallSpacing", smallSpacing);
  putNumber(json, "componentSpacing", componentSpacing);
  putNumber(json, "largeSpacing", largeSpacing);
  putNumber(json, "extraLargeSpacing", extraLargeSpacing);
  putNumber(json, "sectionHeaderSpacing", sectionHeaderSpacing);
  putNumber(json, "sectionContentSpacing", sectionContentSpacing);
  putNumber(json, "betweenSectionsSpacing", betweenSectionsSpacing);
  putNumber(json, "listItemSpacing", listItemSpacing);
  putNumber(json, "gridItemSpacing", gridItemSpacing);
  // gridColumns is assigned directly instead of through putNumber. maxContentWidth is written only
  // when set, so decode reads it back as absent.
  json["gridColumns"] = gridColumns;
  if (maxContentWidth) putNumber(json, "maxContentWidth", *maxContentWidth);
  putNumber(json, "minTouchTargetSize", minTouchTargetSize);
  putNumber(json, "cameraOverlayHorizontalInset", cameraOverlayHorizontalInset);
  putNumber(json, "cameraOverlayVerticalInset", cameraOverlayVerticalInset);
  putNumber(json, "documentOverlayAspectRatio", documentOverlayAspectRatio);
  putNumber(json, "faceOverlaySizeRatio", faceOverlaySizeRatio);
  return json;
}

// Compares every field exactly, so two layouts built from slightly different doubles count as
// different.
bool SDKLayoutConfig::operator==(const SDKLayoutConfig& other) const {
  return screenPadding == other.screenPadding &&
         screenTopPadding == other.screenTopPadding &&
         screenBottomPadding == other.screenBottomPadding &&
         extraSmallSpacing == other.extraSmallSpacing &&
         smallSpacing == other.smallSpacing &&
         componentSpacing == other.componentSpacing &&
         largeSpacing == other.largeSpacing &&
         extraLargeSpacing == other.extraLargeSpacing &&
         sectionHeaderSpacing == other.sectionHeaderSpacing &&
         sectionContentSpacing == other.sectionContentSpacing &&
         betweenSectionsSpacing == other.betweenSectionsSpacing &&
         listItemSpacing == other.listItemSpacing &&
         gridItemSpacing == other.gridItemSpacing &&
         gridColumns == other.gridColumns &&
         maxContentWidth == other.maxContentWidth &&
         minTouchTargetSize == other.minTouchTargetSize &&
         cameraOverlayHorizontalInset == other.cameraOverlayHorizontalInset &&
         cameraOverlayVerticalInset == other.cameraOverlayVerticalInset &&
         documentOverlayAspectRatio == other.documentOverlayAspectRatio &&
         faceOverlaySizeRatio == other.faceOverlaySizeRatio;
}
}  // namespace Quellora
