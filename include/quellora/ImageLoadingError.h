#pragma once

#include <functional>
#include <string>
#include <variant>

#include "quellora/Error.h"
#include "quellora/Export.h"

namespace Quellora {

namespace platform::imaging {
class Image;
}  // namespace platform::imaging

// The failure of an image load; what() is its user-readable description.
class QUELLORA_API ImageLoadingError : public Error {
 public:
  enum class Kind { assetNotFound, urlLoadingFailed, fileNotFound, invalidSource, invalidImageData, cachingFailed };

  // `detail`: the asset name, the transport error's text or the file path.
  explicit ImageLoadingError(Kind kind, std::string detail = "");

  Kind kind() const { return kind_; }
  const std::string& detail() const { return detail_; }
  std::string errorDescription() const { return what(); }

 private:
  Kind kind_;
  std::string detail_;
};

// The error as console lines show it: the case name, then its payload in
// parentheses (a name or path in double quotes).
QUELLORA_API std::string plainText(const ImageLoadingError& error);

// The answer of an image load: the image or why there is none.
using ImageLoadResult = std::variant<platform::imaging::Image, ImageLoadingError>;
using ImageLoadCompletion = std::function<void(const ImageLoadResult&)>;

}  // namespace Quellora
