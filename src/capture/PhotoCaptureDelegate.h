#pragma once

#include <functional>
#include <optional>

#include "platform/camera/PhotoOutput.h"
#include "platform/imaging/Image.h"

namespace Quellora {

// Turns one finished photo into a picture, or an error, for its completion.
class PhotoCaptureDelegate final : public platform::camera::PhotoCaptureDelegate {
 public:
  using Completion = std::function<void(std::optional<platform::imaging::Image>,
                                        std::optional<platform::camera::PhotoError>)>;

  explicit PhotoCaptureDelegate(Completion completion) : completion_(std::move(completion)) {}

  // An error as reported; data that does not decode is the "PhotoCaptureError" error (code -1).
  void photoOutput(platform::camera::PhotoOutput& output, const platform::camera::CapturePhoto& photo,
                   const std::optional<platform::camera::PhotoError>& error) override;

 private:
  const Completion completion_;
};

}  // namespace Quellora
