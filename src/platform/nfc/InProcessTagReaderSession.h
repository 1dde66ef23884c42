#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "platform/nfc/TagReaderSession.h"
#include "platform/nfc/TagReaderSessionDelegate.h"

namespace Quellora::platform {

class DispatchQueue;

// A session over a tag that is already in this process: begin() reports the
// tag at once; after the end the tag's exchanges fail as for a lost session.
class InProcessTagReaderSession : public TagReaderSession {
 public:
  InProcessTagReaderSession(std::shared_ptr<Iso7816Tag> tag, std::weak_ptr<TagReaderSessionDelegate> delegate,
                            std::shared_ptr<DispatchQueue> queue);
  std::string alertMessage() const override;
  void setAlertMessage(const std::string& message) override;
  void begin() override;
  void invalidate() override;
  void invalidate(const std::string& errorMessage) override;
  void connect(const std::shared_ptr<Iso7816Tag>& tag) override;

 private:
  class SessionTag;
  void end();
  std::shared_ptr<std::atomic<bool>> ended_;
  std::shared_ptr<Iso7816Tag> tag_;
  std::weak_ptr<TagReaderSessionDelegate> delegate_;
  std::shared_ptr<DispatchQueue> queue_;
  mutable std::mutex mutex_;
  std::string alertMessage_;
};

}  // namespace Quellora::platform
