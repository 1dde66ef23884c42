#pragma once

#include <cstdint>
#include <string>

#include "platform/camera/DeviceControls.h"
#include "platform/camera/DeviceDescription.h"

namespace Quellora::platform::camera {

// Focus, exposure, bias, white balance and zoom of a V4L2 webcam through its
// controls (linux/videodev2.h); what it lacks is reported unsupported.
class V4L2Controls final : public DeviceControls {
 public:
  // Opens the device node; throws CameraError (access refused: accessDenied() is true on the error path).
  explicit V4L2Controls(const std::string& devicePath);
  ~V4L2Controls() override;
  V4L2Controls(const V4L2Controls&) = delete;
  V4L2Controls& operator=(const V4L2Controls&) = delete;

  // What the webcam supports, as a device description (1280x720 at up to 30 fps, MJPG).
  DeviceDescription describe(const std::string& uniqueID) const;
  void apply(const DeviceEvent& event) override;
  bool zoomsInHardware() const override { return zoom_.present; }

  static constexpr double maxZoomFactor = 4;

 private:
  struct Range {
    bool present = false;
    int32_t minimum = 0;
    int32_t maximum = 0;
  };
  Range query(uint32_t id) const;
  void set(uint32_t id, int32_t value) const;

  int fd_ = -1;
  std::string name_;
  Range focusAuto_, exposureAuto_, bias_, whiteBalanceAuto_, zoom_;
};

}  // namespace Quellora::platform::camera
