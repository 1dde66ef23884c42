/*
 * Filters detected codes and faces down to the types a client asked for and hands them to its
 * delegate on the delegate's queue. The requested types are limited to those the session's input
 * device lists. The setters and deliver share the types, delegate and queue under one mutex.
 */
#include "platform/camera/MetadataOutput.h"

#include <algorithm>

#include "platform/camera/CameraError.h"
#include "platform/camera/CaptureDevice.h"
#include "platform/camera/CaptureSession.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/camera/CameraLog.h"

namespace Quellora::platform::camera {

std::shared_ptr<MetadataOutput> MetadataOutput::create() {
  return std::shared_ptr<MetadataOutput>(new MetadataOutput());
}

std::vector<MetadataObjectType> MetadataOutput::availableMetadataObjectTypes() const {
  const auto owner = session();
  const auto device = owner ? owner->inputDevice() : nullptr;
  // Without a session or an input device the list is empty, so every type set at that point is
  // reported and dropped.
  return device ? device->description().metadataObjectTypes : std::vector<MetadataObjectType>{};
}

std::vector<MetadataObjectType> MetadataOutput::metadataObjectTypes() const {
  std::lock_guard lock(mutex_);
  return types_;
}

void MetadataOutput::setMetadataObjectTypes(std::vector<MetadataObjectType> types) {
  const auto available = availableMetadataObjectTypes();
  std::vector<MetadataObjectType> kept;
  for (MetadataObjectType type : types) {
    if (std::find(available.begin(), available.end(), type) != available.end()) {
      kept.push_back(type);
      continue;
    }
    // An unavailable type is reported and left out, while the available ones in the same call are
    // still kept.
    reportMisuse(usageMode(), "metadata type " + std::string(rawValue(type)) + " is not available");
  }
  std::lock_guard lock(mutex_);
  types_ = std::move(kept);
}

void MetadataOutput::setMetadataObjectsDelegate(std::weak_ptr<MetadataOutputObjectsDelegate> delegate,
                                                std::shared_ptr<DispatchQueue> queue) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
  queue_ = std::move(queue);
}

void MetadataOutput::deliver(const std::vector<MetadataObject>& objects) {
  std::vector<MetadataObject> requested;
  std::weak_ptr<MetadataOutputObjectsDelegate> delegate;
  std::shared_ptr<DispatchQueue> queue;
  {
    std::lock_guard lock(mutex_);
    for (const MetadataObject& object : objects) {
      if (std::find(types_.begin(), types_.end(), object.type) != types_.end()) requested.push_back(object);
    }
    delegate = delegate_;
    queue = queue_;
  }
  // The lock is already released here, so the connection lookup and the dispatch, and later the
  // delegate, run without holding mutex_.
  auto connection = this->connection();
  if (requested.empty() || !queue || !connection) return;
  // The lambda holds a shared pointer to this output, so the output outlives the queued call. The
  // delegate is held weakly and is skipped if it no longer exists when the call runs.
  queue->async([self = shared_from_this(), delegate, connection, requested = std::move(requested)] {
    if (auto target = delegate.lock()) target->metadataOutput(*self, requested, *connection);
  });
}

}  // namespace Quellora::platform::camera
