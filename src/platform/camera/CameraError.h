#pragma once

#include "quellora/Error.h"

namespace Quellora::platform::camera {

// A camera call that failed as the platform reports failures (a lock, an input, a source).
class CameraError : public Error {
 public:
  using Error::Error;
};

// A misuse the phone would abort on; thrown in strict mode only.
class CameraUsageError : public Error {
 public:
  using Error::Error;
};

// A catalogue that cannot make a device; the text names the field.
class CatalogueError : public Error {
 public:
  using Error::Error;
};

}  // namespace Quellora::platform::camera
