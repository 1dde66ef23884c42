#pragma once

#include "platform/imaging/Image.h"

namespace Quellora {

enum class OCREnhancementType { document, mrz, barcode };

// A grey, contrast-raised copy (sharpened for document and mrz) of the
// picture's bitmap, orientation up and scale 1. A picture without a bitmap, or
// one that cannot be filtered, comes back as it is.
platform::imaging::Image enhanceImageForOCR(const platform::imaging::Image& image,
                                            OCREnhancementType enhancementType = OCREnhancementType::document);

}  // namespace Quellora
