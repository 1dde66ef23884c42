#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/camera/CameraEnvironment.h"
#include "platform/camera/Frame.h"
#include "platform/camera/MetadataObject.h"
#include "platform/foundation/Clock.h"

namespace Quellora::platform::camera {

class CaptureDevice;
class CaptureOutput;
class DeviceInput;
class FrameSource;

// Connects an input device to outputs. Configuration changes between
// beginConfiguration() and commitConfiguration() form one batch. While it
// runs, frames fall due at the device's frame rate on the clock and go to
// the outputs (by the session's thread, or by pump() in tests).
class CaptureSession : public std::enable_shared_from_this<CaptureSession> {
 public:
  // Finds codes and faces in a frame (the demo's vision stand-in); asked at most once per 200 ms.
  using MetadataDetector = std::function<std::vector<MetadataObject>(const Frame&)>;
  static constexpr Duration detectorInterval = std::chrono::milliseconds(200);

  static constexpr const char* runtimeErrorNotification = "AVCaptureSessionRuntimeErrorNotification";
  static constexpr const char* didStartRunningNotification = "AVCaptureSessionDidStartRunningNotification";
  static constexpr const char* didStopRunningNotification = "AVCaptureSessionDidStopRunningNotification";

  static std::shared_ptr<CaptureSession> create(CameraEnvironment environment);
  ~CaptureSession();
  CaptureSession(const CaptureSession&) = delete;
  CaptureSession& operator=(const CaptureSession&) = delete;

  const CameraEnvironment& environment() const { return environment_; }

  void beginConfiguration();
  void commitConfiguration();
  bool isConfiguring() const;
  int64_t committedConfigurations() const;

  std::vector<std::shared_ptr<DeviceInput>> inputs() const;
  bool canAddInput(const std::shared_ptr<DeviceInput>& input) const;
  // Adding what cannot be added is a misuse (lenient: ignored).
  void addInput(const std::shared_ptr<DeviceInput>& input);
  void removeInput(const std::shared_ptr<DeviceInput>& input);
  // The device of the first input, or none.
  std::shared_ptr<CaptureDevice> inputDevice() const;

  std::vector<std::shared_ptr<CaptureOutput>> outputs() const;
  bool canAddOutput(const std::shared_ptr<CaptureOutput>& output) const;
  void addOutput(const std::shared_ptr<CaptureOutput>& output);
  void removeOutput(const std::shared_ptr<CaptureOutput>& output);
  // Fault: the session refuses every output.
  void setRefusesOutputs(bool refuses);

  bool canSetSessionPreset(SessionPreset preset) const;
  SessionPreset sessionPreset() const;
  void setSessionPreset(SessionPreset preset);

  bool isRunning() const;
  // Blocking. A source that cannot be opened posts a runtime error notice and leaves the session stopped.
  void startRunning();
  // Blocking; never waits for delegates.
  void stopRunning();
  // Delivers every frame that has fallen due; returns how many frame times it handled.
  size_t pump();

  void setMetadataDetector(MetadataDetector detector);
  // The latest full-size picture of the running source (for stills).
  std::optional<Frame> latestFrame() const;

 private:
  explicit CaptureSession(CameraEnvironment environment);
  void misuse(const std::string& message) const;
  void scheduleTick(TimePoint when);
  void onTick(TimePoint when);
  void deliveryLoop(std::stop_token stop);
  void deliverFrame(TimePoint due);
  void deliverVideo(const std::shared_ptr<CaptureDevice>& device, const std::optional<Frame>& frame, TimePoint due,
                    int64_t number);
  void deliverMetadata(const std::shared_ptr<CaptureDevice>& device, const std::optional<Frame>& frame, TimePoint due,
                       int64_t number);
  void stopFromSource(const std::optional<std::string>& error);
  void halt(std::unique_lock<std::mutex>& lock);
  void notify(const std::string& name, const std::string& error = {}) const;
  template <class T>
  std::shared_ptr<T> outputOf() const;

  const CameraEnvironment environment_;
  mutable std::mutex mutex_;
  std::condition_variable ticksReady_;
  int configurationDepth_ = 0;
  int64_t commits_ = 0;
  std::vector<std::shared_ptr<DeviceInput>> inputs_;
  std::vector<std::shared_ptr<CaptureOutput>> outputs_;
  bool refusesOutputs_ = false;
  SessionPreset preset_ = SessionPreset::high;
  bool running_ = false;
  uint64_t timer_ = 0;
  bool timerSet_ = false;
  std::deque<TimePoint> dueTicks_;
  std::optional<Frame> latestFrame_;
  MetadataDetector detector_;
  std::optional<TimePoint> lastDetection_;
  std::jthread thread_;

  std::recursive_mutex pumpMutex_;  // one delivery at a time; guards the source and frame count
  std::unique_ptr<FrameSource> source_;
  int64_t frameNumber_ = 0;
};

}  // namespace Quellora::platform::camera
