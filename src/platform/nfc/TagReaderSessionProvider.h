#pragma once

#include <memory>

#include "platform/nfc/TagReaderSession.h"
#include "platform/nfc/TagReaderSessionDelegate.h"

namespace Quellora::platform {

// Where tag reader sessions come from: a PC/SC reader or a chip in this process.
class TagReaderSessionProvider {
 public:
  virtual ~TagReaderSessionProvider() = default;
  // True when a reader is present (or a chip is configured).
  virtual bool readingAvailable() const = 0;
  virtual std::shared_ptr<TagReaderSession> makeSession(std::weak_ptr<TagReaderSessionDelegate> delegate) = 0;
  // Returns once every session report queued so far has reached its delegate.
  virtual void finishReports() {}
};

}  // namespace Quellora::platform
