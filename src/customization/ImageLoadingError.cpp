/*
 * Gives each kind of image-loading failure two texts, both chosen by a switch over the kind: a
 * readable message, built into the error when it is made, and a compact plainText form used in log
 * lines. The detail is appended only for assetNotFound, urlLoadingFailed and fileNotFound.
 */
#include "quellora/ImageLoadingError.h"

namespace Quellora {

namespace {
// cachingFailed breaks out of the switch to share the final return, which also answers for a kind
// value outside the listed cases.
std::string describe(ImageLoadingError::Kind kind, const std::string& detail) {
  using Kind = ImageLoadingError::Kind;
  switch (kind) {
    case Kind::assetNotFound: return "Asset not found: " + detail;
    case Kind::urlLoadingFailed: return "URL loading failed: " + detail;
    case Kind::fileNotFound: return "File not found: " + detail;
    case Kind::invalidSource: return "Invalid image source";
    case Kind::invalidImageData: return "Invalid image data";
    case Kind::cachingFailed: break;
  }
  return "Failed to cache image";
}
}  // namespace

ImageLoadingError::ImageLoadingError(Kind kind, std::string detail)
    : Error(describe(kind, detail)), kind_(kind), detail_(std::move(detail)) {}

// Asset and file details are shown in quotes but a URL detail is not: assetNotFound with detail
// logo gives assetNotFound("logo").
std::string plainText(const ImageLoadingError& error) {
  using Kind = ImageLoadingError::Kind;
  switch (error.kind()) {
    case Kind::assetNotFound: return "assetNotFound(\"" + error.detail() + "\")";
    case Kind::urlLoadingFailed: return "urlLoadingFailed(" + error.detail() + ")";
    case Kind::fileNotFound: return "fileNotFound(\"" + error.detail() + "\")";
    case Kind::invalidSource: return "invalidSource";
    case Kind::invalidImageData: return "invalidImageData";
    case Kind::cachingFailed: break;
  }
  return "cachingFailed";
}

}  // namespace Quellora
