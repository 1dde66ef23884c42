/*
 * Drives a webcam's camera settings through V4L2 ioctls on its device node. The constructor opens
 * the node and probes each control once. describe() turns the probed controls into supported
 * modes, and apply() maps setting changes onto the controls that exist, ignoring the rest.
 */
#include "platform/camera/V4L2Controls.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/camera/CameraError.h"
#include "platform/camera/CameraLog.h"

namespace Quellora::platform::camera {

V4L2Controls::V4L2Controls(const std::string& devicePath) {
  fd_ = ::open(devicePath.c_str(), O_RDWR | O_CLOEXEC);
  if (fd_ < 0) {
    // errno is saved before string building can overwrite it.
    const int error = errno;
    throw CameraError((error == EACCES ? "Access denied to " : "Cannot open ") + devicePath + ": " +
                      std::strerror(error));
  }
  v4l2_capability capability{};
  if (::ioctl(fd_, VIDIOC_QUERYCAP, &capability) == 0) name_ = reinterpret_cast<const char*>(capability.card);
  // The device path names the camera when the capability query fails or gives an empty card name.
  if (name_.empty()) name_ = devicePath;
  focusAuto_ = query(V4L2_CID_FOCUS_AUTO);
  exposureAuto_ = query(V4L2_CID_EXPOSURE_AUTO);
  bias_ = query(V4L2_CID_AUTO_EXPOSURE_BIAS);
  whiteBalanceAuto_ = query(V4L2_CID_AUTO_WHITE_BALANCE);
  zoom_ = query(V4L2_CID_ZOOM_ABSOLUTE);
}

V4L2Controls::~V4L2Controls() {
  if (fd_ >= 0) ::close(fd_);
}

V4L2Controls::Range V4L2Controls::query(uint32_t id) const {
  v4l2_queryctrl control{};
  control.id = id;
  // A missing or disabled control counts as absent, and then apply() leaves that setting alone.
  if (::ioctl(fd_, VIDIOC_QUERYCTRL, &control) != 0 || (control.flags & V4L2_CTRL_FLAG_DISABLED)) return {};
  return {true, control.minimum, control.maximum};
}

void V4L2Controls::set(uint32_t id, int32_t value) const {
  v4l2_control control{};
  control.id = id;
  control.value = value;
  // A refused value is only logged; the caller sees no error.
  if (::ioctl(fd_, VIDIOC_S_CTRL, &control) != 0) {
    cameraLog().log(OSLogType::error, "V4L2 control " + std::to_string(id) + " refused: " + std::strerror(errno));
  }
}

DeviceDescription V4L2Controls::describe(const std::string& uniqueID) const {
  DeviceDescription d;
  d.uniqueID = uniqueID;
  d.deviceType = DeviceType::external;
  d.position = Position::front;
  d.localizedName = name_;
  d.formats.push_back(DeviceFormat{1280, 720, {{5, 30}}, {ColorSpace::sRGB}, maxZoomFactor, 100, 1600, false});
  // Without an autofocus control, focus can only be reported as locked.
  d.focusModes = focusAuto_.present ? std::vector{FocusMode::locked, FocusMode::continuousAutoFocus}
                                    : std::vector{FocusMode::locked};
  // Without an auto-exposure control, only continuous auto exposure is offered, the opposite
  // choice to focus.
  d.exposureModes = exposureAuto_.present ? std::vector{ExposureMode::locked, ExposureMode::continuousAutoExposure}
                                          : std::vector{ExposureMode::continuousAutoExposure};
  if (bias_.present) {
    // The bias control is in thousandths, so a range of -2000..2000 becomes -2.0..2.0.
    d.minExposureTargetBias = bias_.minimum / 1000.0;
    d.maxExposureTargetBias = bias_.maximum / 1000.0;
  }
  d.whiteBalanceModes = whiteBalanceAuto_.present
                            ? std::vector{WhiteBalanceMode::locked, WhiteBalanceMode::continuousAutoWhiteBalance}
                            : std::vector{WhiteBalanceMode::continuousAutoWhiteBalance};
  d.presets = {SessionPreset::high, SessionPreset::medium};
  return d;
}

void V4L2Controls::apply(const DeviceEvent& event) {
  const auto& value = event.value;
  // Settings other than these five, or whose control is absent, are ignored. A bias of 0.5 becomes
  // 500, clamped to the control's range.
  if (event.setting == "focusMode" && focusAuto_.present) {
    set(V4L2_CID_FOCUS_AUTO, value == "continuousAutoFocus" ? 1 : 0);
  } else if (event.setting == "exposureMode" && exposureAuto_.present) {
    set(V4L2_CID_EXPOSURE_AUTO, value == "locked" ? V4L2_EXPOSURE_MANUAL : V4L2_EXPOSURE_APERTURE_PRIORITY);
  } else if (event.setting == "exposureTargetBias" && bias_.present) {
    set(V4L2_CID_AUTO_EXPOSURE_BIAS,
        std::clamp(static_cast<int32_t>(std::lround(value.get<double>() * 1000)), bias_.minimum, bias_.maximum));
  } else if (event.setting == "whiteBalanceMode" && whiteBalanceAuto_.present) {
    set(V4L2_CID_AUTO_WHITE_BALANCE, value == "continuousAutoWhiteBalance" ? 1 : 0);
  } else if (event.setting == "videoZoomFactor" && zoom_.present) {
    // Zoom factors 1..maxZoomFactor map linearly onto the control range: with a range of 100..500,
    // factor 2.5 gives share 0.5 and value 300.
    const double share = (value.get<double>() - 1) / (maxZoomFactor - 1);
    set(V4L2_CID_ZOOM_ABSOLUTE,
        zoom_.minimum + static_cast<int32_t>(std::lround(share * (zoom_.maximum - zoom_.minimum))));
  }
}

}  // namespace Quellora::platform::camera
