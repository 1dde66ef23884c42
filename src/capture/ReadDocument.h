#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/imaging/Image.h"

namespace Quellora {

// One text recognition of a document: the document as cut out, the lines in
// recognition order and their mean confidence (absent when nothing was read).
struct ReadDocument {
  platform::imaging::Image correctedImage;
  std::vector<std::string> extractedText;
  std::optional<float> averageConfidence;
};

}  // namespace Quellora
