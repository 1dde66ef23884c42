#pragma once

#include "quellora/Error.h"

namespace Quellora::platform::ar {

// A face-tracking script that cannot be played; the text names the file and line.
class FaceScriptError : public Error {
 public:
  using Error::Error;
};

}  // namespace Quellora::platform::ar
