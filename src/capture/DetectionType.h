#pragma once

namespace Quellora {

// The kinds one image analysis looks for.
enum class DetectionType { face, document, barcode };

}  // namespace Quellora
