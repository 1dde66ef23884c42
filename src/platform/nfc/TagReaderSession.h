#pragma once

#include <memory>
#include <string>

#include "platform/nfc/Iso7816Tag.h"

namespace Quellora::platform {

// One polling session for ISO 14443 tags. Reports go to the delegate on a
// serial queue of the session. A live session sends exactly one end report.
class TagReaderSession : public std::enable_shared_from_this<TagReaderSession> {
 public:
  virtual ~TagReaderSession() = default;
  virtual std::string alertMessage() const = 0;
  virtual void setAlertMessage(const std::string& message) = 0;
  // Starts polling.
  virtual void begin() = 0;
  // Ends the session; the end report carries the user-cancel code.
  virtual void invalidate() = 0;
  // Ends the session showing `errorMessage` as a failure.
  virtual void invalidate(const std::string& errorMessage) = 0;
  // Throws NFCReaderError when the tag cannot be connected.
  virtual void connect(const std::shared_ptr<Iso7816Tag>& tag) = 0;
};

}  // namespace Quellora::platform
