#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/imaging/Image.h"
#include "platform/vision/Observations.h"

namespace Quellora {

namespace platform::vision {
class VisionBackend;
}

// The document the vision backend finds in the photo (its first quadrilateral),
// cut out and straightened; none when the photo has no pixels or no document
// lies wholly inside it. Pixels are used as stored (the orientation is not applied).
std::optional<platform::imaging::FilterImage> extractDocument(const platform::imaging::Image& inputImage);
std::optional<platform::imaging::FilterImage> extractDocument(const platform::imaging::Image& inputImage,
                                                              platform::vision::VisionBackend& vision);

// The quadrilateral of `rectangleObservation` (fractions of the extent, origin
// lower left) straightened, in the extent's own coordinates; none when its box
// reaches outside the extent.
std::optional<platform::imaging::FilterImage> perspectiveCorrectedImage(
    const platform::imaging::FilterImage& image, const platform::vision::RectangleObservation& rectangleObservation);

// Hands the picture on unturned.
std::optional<platform::imaging::FilterImage> correctForTextOrientation(const platform::imaging::FilterImage& image);

// Base64 (no line breaks) of a quality-1.0 JPEG of the extracted document.
std::optional<std::string> extractDocumentToJPEGBase64String(const platform::imaging::Image& inputImage);

// The picture in the Base64 text, else the empty image.
platform::imaging::Image base64StringToImage(const std::string& base64String);

}  // namespace Quellora
