#pragma once

#include <memory>
#include <vector>

#include "platform/camera/CaptureOutput.h"
#include "platform/camera/MetadataObject.h"

namespace Quellora::platform {
class DispatchQueue;
}

namespace Quellora::platform::camera {

class MetadataOutput;

class MetadataOutputObjectsDelegate {
 public:
  virtual ~MetadataOutputObjectsDelegate() = default;
  virtual void metadataOutput(MetadataOutput& output, const std::vector<MetadataObject>& objects,
                              Connection& connection) = 0;
};

// Codes and faces found in frames, of the requested types only, to a delegate on its queue.
class MetadataOutput final : public CaptureOutput, public std::enable_shared_from_this<MetadataOutput> {
 public:
  static std::shared_ptr<MetadataOutput> create();

  // None until the session has an input; then the input device's types.
  std::vector<MetadataObjectType> availableMetadataObjectTypes() const;
  std::vector<MetadataObjectType> metadataObjectTypes() const;
  // A type that is not available is a misuse (lenient: left out).
  void setMetadataObjectTypes(std::vector<MetadataObjectType> types);
  void setMetadataObjectsDelegate(std::weak_ptr<MetadataOutputObjectsDelegate> delegate,
                                  std::shared_ptr<DispatchQueue> queue);

  // Session side: hands over the objects of the requested types, if any.
  void deliver(const std::vector<MetadataObject>& objects);

 private:
  MetadataOutput() = default;

  mutable std::mutex mutex_;
  std::vector<MetadataObjectType> types_;
  std::weak_ptr<MetadataOutputObjectsDelegate> delegate_;
  std::shared_ptr<DispatchQueue> queue_;
};

}  // namespace Quellora::platform::camera
