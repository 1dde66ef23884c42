#pragma once

#include <optional>
#include <string_view>

#include "quellora/Export.h"
#include "quellora/RawValue.h"

namespace Quellora {

// How an image source is loaded.
enum class ImageLoadingStrategy { asset, url, file, autoDetect };

// "ASSET", "URL", "FILE", "AUTO_DETECT".
QUELLORA_API std::string_view rawValue(ImageLoadingStrategy strategy);

template <>
QUELLORA_API std::optional<ImageLoadingStrategy> fromRawValue<ImageLoadingStrategy>(std::string_view raw);

}  // namespace Quellora
