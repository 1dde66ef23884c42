/*
 * Runs a capture session: the configuration depth, inputs, outputs and preset live under one
 * mutex, while a running session schedules ticks on the environment clock at the input device's
 * frame interval. Each tick queues a due time; pump(), called by tests or by the delivery thread,
 * drains the queue and for each due time pulls one item from the frame source and hands it to the
 * first video data output and the first metadata output. Start and stop post notifications on the
 * main queue, and a source that ends or fails stops the session itself.
 */
#include "platform/camera/CaptureSession.h"

#include <algorithm>

#include "platform/camera/CameraError.h"
#include "platform/camera/CaptureDevice.h"
#include "platform/camera/DeviceInput.h"
#include "platform/camera/FramePipeline.h"
#include "platform/camera/FramePixels.h"
#include "platform/camera/MetadataOutput.h"
#include "platform/camera/PixelConversion.h"
#include "platform/camera/VideoDataOutput.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/camera/CameraLog.h"

namespace Quellora::platform::camera {

namespace {
// With a delivery thread, frame times missed while busy are lost, as on a sensor.
constexpr size_t maxBacklog = 2;
}  // namespace

// Built only through this factory so that shared_from_this() and weak_from_this() work in
// addOutput() and scheduleTick().
std::shared_ptr<CaptureSession> CaptureSession::create(CameraEnvironment environment) {
  return std::shared_ptr<CaptureSession>(new CaptureSession(std::move(environment)));
}

CaptureSession::CaptureSession(CameraEnvironment environment) : environment_(std::move(environment)) {}

CaptureSession::~CaptureSession() {
  std::unique_lock lock(mutex_);
  if (timerSet_) environment_.clock->cancel(timer_);
  running_ = false;
  lock.unlock();
  // A session destroyed on its own delivery thread cannot join that thread, which would deadlock,
  // so the thread is detached instead.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
    thread_.request_stop();
    ticksReady_.notify_all();
    thread_.join();
  } else if (thread_.joinable()) {
    thread_.detach();
  }
}

void CaptureSession::misuse(const std::string& message) const { reportMisuse(environment_.mode, message); }

void CaptureSession::beginConfiguration() {
  std::lock_guard lock(mutex_);
  // Nested begin/commit pairs count as one batch: only the outermost begin marks the devices, e.g.
  // begin, begin, commit, commit raises commits_ once.
  if (configurationDepth_++ == 0) {
    for (const auto& input : inputs_) input->device()->setInBatch(true);
  }
}

void CaptureSession::commitConfiguration() {
  std::lock_guard lock(mutex_);
  // An unbalanced commit is reported and leaves the depth at zero rather than going negative.
  if (configurationDepth_ == 0) return misuse("commitConfiguration() without beginConfiguration()");
  if (--configurationDepth_ == 0) {
    ++commits_;
    for (const auto& input : inputs_) input->device()->setInBatch(false);
  }
}

bool CaptureSession::isConfiguring() const {
  std::lock_guard lock(mutex_);
  return configurationDepth_ > 0;
}

int64_t CaptureSession::committedConfigurations() const {
  std::lock_guard lock(mutex_);
  return commits_;
}

std::vector<std::shared_ptr<DeviceInput>> CaptureSession::inputs() const {
  std::lock_guard lock(mutex_);
  return inputs_;
}

bool CaptureSession::canAddInput(const std::shared_ptr<DeviceInput>& input) const {
  std::lock_guard lock(mutex_);
  // A session holds at most one input, and a device whose fault flag refuses sessions is never
  // accepted.
  return input && !input->device()->faults().sessionRefusesInput && inputs_.empty();
}

void CaptureSession::addInput(const std::shared_ptr<DeviceInput>& input) {
  if (!canAddInput(input)) return misuse("The session cannot add this input");
  std::lock_guard lock(mutex_);
  inputs_.push_back(input);
  // A device added while a configuration is open joins the batch at once.
  input->device()->setInBatch(configurationDepth_ > 0);
}

void CaptureSession::removeInput(const std::shared_ptr<DeviceInput>& input) {
  std::lock_guard lock(mutex_);
  const auto found = std::find(inputs_.begin(), inputs_.end(), input);
  if (found == inputs_.end()) return;
  (*found)->device()->setInBatch(false);
  inputs_.erase(found);
}

std::shared_ptr<CaptureDevice> CaptureSession::inputDevice() const {
  std::lock_guard lock(mutex_);
  return inputs_.empty() ? nullptr : inputs_.front()->device();
}

std::vector<std::shared_ptr<CaptureOutput>> CaptureSession::outputs() const {
  std::lock_guard lock(mutex_);
  return outputs_;
}

bool CaptureSession::canAddOutput(const std::shared_ptr<CaptureOutput>& output) const {
  std::lock_guard lock(mutex_);
  return output && !refusesOutputs_ && std::find(outputs_.begin(), outputs_.end(), output) == outputs_.end();
}

void CaptureSession::addOutput(const std::shared_ptr<CaptureOutput>& output) {
  if (!canAddOutput(output)) return misuse("The session cannot add this output");
  // Attaching first gives the output its connection before it becomes visible in outputs().
  output->attach(shared_from_this());
  std::lock_guard lock(mutex_);
  outputs_.push_back(output);
}

void CaptureSession::removeOutput(const std::shared_ptr<CaptureOutput>& output) {
  std::lock_guard lock(mutex_);
  const auto found = std::find(outputs_.begin(), outputs_.end(), output);
  if (found == outputs_.end()) return;
  (*found)->detach();
  outputs_.erase(found);
}

void CaptureSession::setRefusesOutputs(bool refuses) {
  std::lock_guard lock(mutex_);
  refusesOutputs_ = refuses;
}

bool CaptureSession::canSetSessionPreset(SessionPreset preset) const {
  const auto device = inputDevice();
  // Without an input any preset but inputPriority is accepted; with one, only presets the device
  // description lists.
  if (!device) return preset != SessionPreset::inputPriority;
  const auto& presets = device->description().presets;
  return std::find(presets.begin(), presets.end(), preset) != presets.end();
}

SessionPreset CaptureSession::sessionPreset() const {
  std::lock_guard lock(mutex_);
  return preset_;
}

void CaptureSession::setSessionPreset(SessionPreset preset) {
  // Unlike addInput(), the preset is still stored if misuse() returns.
  if (!canSetSessionPreset(preset)) misuse("Session preset " + std::string(rawValue(preset)) + " is not supported");
  std::lock_guard lock(mutex_);
  preset_ = preset;
}

bool CaptureSession::isRunning() const {
  std::lock_guard lock(mutex_);
  return running_;
}

void CaptureSession::startRunning() {
  {
    std::lock_guard lock(mutex_);
    if (running_) return;
  }
  // A thread can still be joinable after the source ended it, because stopFromSource() runs on
  // that thread and cannot join it; it is joined here before a new one starts.
  if (thread_.joinable()) {
    thread_.request_stop();
    ticksReady_.notify_all();
    thread_.join();
  }
  const auto device = inputDevice();
  std::unique_ptr<FrameSource> source;
  if (device) {
    try {
      source = device->openFrameSource();
    } catch (const CameraError& error) {
      cameraLog().log(OSLogType::error, std::string("Capture session cannot start: ") + error.what());
      notify(runtimeErrorNotification, error.what());
      return;
    }
  }
  {
    std::lock_guard pumping(pumpMutex_);
    source_ = std::move(source);
    frameNumber_ = 0;
  }
  {
    std::lock_guard lock(mutex_);
    running_ = true;
    dueTicks_.clear();
    latestFrame_.reset();
    lastDetection_.reset();
    // The first frame falls due one interval after now, e.g. 1/30 s later at 30 frames per second.
    if (device) scheduleTick(environment_.clock->now() + std::chrono::duration_cast<Duration>(
                                                          std::chrono::duration<double>(device->frameIntervalSeconds())));
  }
  // Without a delivery thread nothing drains the due ticks until pump() is called.
  if (environment_.deliveryThread) thread_ = std::jthread([this](std::stop_token stop) { deliveryLoop(stop); });
  notify(didStartRunningNotification);
}

void CaptureSession::stopRunning() {
  {
    std::unique_lock lock(mutex_);
    if (!running_) return;
    halt(lock);
  }
  // A stop called from the delivery thread itself, for example by a delegate, skips the join; the
  // loop exits on its own once it sees running_ false.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
    thread_.request_stop();
    ticksReady_.notify_all();
    thread_.join();
  }
  {
    // Taking the pump mutex waits for a delivery in progress on another thread before the source
    // is closed.
    std::lock_guard pumping(pumpMutex_);
    source_.reset();
  }
  notify(didStopRunningNotification);
}

// The unused lock parameter shows that callers must hold mutex_. Waking the condition lets a
// waiting delivery loop see running_ false and return.
void CaptureSession::halt(std::unique_lock<std::mutex>&) {
  running_ = false;
  if (timerSet_) environment_.clock->cancel(timer_);
  timerSet_ = false;
  dueTicks_.clear();
  ticksReady_.notify_all();
}

void CaptureSession::scheduleTick(TimePoint when) {
  // The timer holds only a weak pointer, so a pending tick neither keeps the session alive nor
  // runs after it is destroyed.
  std::weak_ptr<CaptureSession> weak = weak_from_this();
  timer_ = environment_.clock->schedule(when, [weak, when] {
    if (auto self = weak.lock()) self->onTick(when);
  });
  timerSet_ = true;
}

void CaptureSession::onTick(TimePoint when) {
  std::lock_guard lock(mutex_);
  if (!running_) return;
  dueTicks_.push_back(when);
  // Without a delivery thread the queue is unbounded, so every due time is delivered by the next
  // pump().
  if (environment_.deliveryThread && dueTicks_.size() > maxBacklog) dueTicks_.pop_front();
  const auto device = inputs_.empty() ? nullptr : inputs_.front()->device();
  const double interval = device ? device->frameIntervalSeconds() : 1.0 / 30;
  // The next tick is scheduled from the due time, not from now, so ticks stay on a fixed grid even
  // when a callback runs late; with no input the interval defaults to 1/30 s.
  scheduleTick(when + std::chrono::duration_cast<Duration>(std::chrono::duration<double>(interval)));
  ticksReady_.notify_all();
}

void CaptureSession::deliveryLoop(std::stop_token stop) {
  while (!stop.stop_requested()) {
    {
      std::unique_lock lock(mutex_);
      ticksReady_.wait(lock, [&] { return stop.stop_requested() || !dueTicks_.empty() || !running_; });
      if (stop.stop_requested() || !running_) return;
    }
    // The loop ends when runFrameWork() returns false.
    if (!environment_.runFrameWork([this] { pump(); })) return;
  }
}

size_t CaptureSession::pump() {
  std::lock_guard pumping(pumpMutex_);
  size_t handled = 0;
  for (;;) {
    TimePoint due;
    {
      // mutex_ is released during each delivery, so ticks, setters and stop calls are not blocked
      // while a frame is processed.
      std::lock_guard lock(mutex_);
      if (!running_ || dueTicks_.empty()) break;
      due = dueTicks_.front();
      dueTicks_.pop_front();
    }
    deliverFrame(due);
    ++handled;
  }
  return handled;
}

void CaptureSession::deliverFrame(TimePoint due) {
  const auto device = inputDevice();
  if (!source_ || !device) return;
  const SourceItem item = source_->next();
  // An ended source stops the session without an error notice; a failed one also logs and posts a
  // runtime error.
  if (item.kind == SourceItem::Kind::end) return stopFromSource(std::nullopt);
  if (item.kind == SourceItem::Kind::failed) return stopFromSource(item.message);
  std::optional<Frame> frame;
  // Other item kinds leave frame empty, yet the frame number still advances and both outputs are
  // still called.
  if (item.kind == SourceItem::Kind::frame) {
    frame = item.frame;
    std::lock_guard lock(mutex_);
    latestFrame_ = frame;
  }
  const int64_t number = frameNumber_++;
  deliverVideo(device, frame, due, number);
  deliverMetadata(device, frame, due, number);
}

template <class T>
std::shared_ptr<T> CaptureSession::outputOf() const {
  std::lock_guard lock(mutex_);
  for (const auto& output : outputs_) {
    // Only the first output of a given type receives frames.
    if (auto typed = std::dynamic_pointer_cast<T>(output)) return typed;
  }
  return nullptr;
}

void CaptureSession::deliverVideo(const std::shared_ptr<CaptureDevice>& device, const std::optional<Frame>& frame,
                                  TimePoint due, int64_t number) {
  const auto output = outputOf<VideoDataOutput>();
  // When reserveDelivery() declines, this frame time produces no sample for the output.
  if (!output || !output->reserveDelivery()) return;
  SampleBuffer sample{std::nullopt, due, number};
  if (frame) {
    const auto connection = output->connection();
    const DeviceFormat format = device->activeFormat();
    // A device that zooms in hardware gets factor 1 here so the zoom is not applied twice; without
    // a connection there is no rotation and no mirroring.
    FrameGeometry geometry{cv::Size(format.width, format.height),
                           device->zoomsInHardware() ? 1.0 : device->videoZoomFactor(),
                           connection ? static_cast<int>(connection->videoRotationAngle()) : 0,
                           connection && connection->isVideoMirrored()};
    sample.imageBuffer = makePixelBuffer(prepareFrame(matOf(*frame), geometry), output->pixelFormat());
  }
  output->deliver(std::move(sample));
}

void CaptureSession::deliverMetadata(const std::shared_ptr<CaptureDevice>& device, const std::optional<Frame>& frame,
                                     TimePoint due, int64_t number) {
  const auto output = outputOf<MetadataOutput>();
  if (!output) return;
  // Scripted objects for this frame number are always included, whether or not the detector runs.
  std::vector<MetadataObject> objects = device->scriptedMetadata(number);
  MetadataDetector detector;
  {
    std::lock_guard lock(mutex_);
    // The detector is copied under the lock and run outside it, at most once per detectorInterval
    // of due time: after a detection at 0 ms, the next runs on the first due time of 200 ms or
    // later.
    if (frame && detector_ && (!lastDetection_ || due - *lastDetection_ >= detectorInterval)) {
      detector = detector_;
      lastDetection_ = due;
    }
  }
  if (detector) {
    for (MetadataObject& object : detector(*frame)) objects.push_back(std::move(object));
  }
  // Frames with nothing found deliver nothing to the metadata output.
  if (!objects.empty()) output->deliver(objects);
}

void CaptureSession::stopFromSource(const std::optional<std::string>& error) {
  {
    std::unique_lock lock(mutex_);
    halt(lock);
  }
  // Called from deliverFrame() inside pump(), so the pump mutex is already held here.
  source_.reset();
  if (error) {
    cameraLog().log(OSLogType::error, "Capture session stopped: " + *error);
    notify(runtimeErrorNotification, *error);
  }
  notify(didStopRunningNotification);
}

void CaptureSession::notify(const std::string& name, const std::string& error) const {
  const auto center = environment_.notificationCenter;
  // Without both a notification centre and a main queue, notices are silently skipped.
  if (!center || !environment_.mainQueue) return;
  nlohmann::json userInfo = nullptr;
  // userInfo stays null when there is no error; otherwise the message is stored under the session
  // error key.
  if (!error.empty()) userInfo = {{"AVCaptureSessionErrorKey", error}};
  environment_.mainQueue->async([center, name, userInfo] { center->post(name, nullptr, userInfo); });
}

void CaptureSession::setMetadataDetector(MetadataDetector detector) {
  std::lock_guard lock(mutex_);
  detector_ = std::move(detector);
  // Clearing the last detection time lets a new detector run on the very next frame.
  lastDetection_.reset();
}

std::optional<Frame> CaptureSession::latestFrame() const {
  std::lock_guard lock(mutex_);
  return latestFrame_;
}

}  // namespace Quellora::platform::camera
