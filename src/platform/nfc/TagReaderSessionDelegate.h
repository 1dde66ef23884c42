#pragma once

#include <exception>
#include <memory>
#include <vector>

#include "platform/nfc/Iso7816Tag.h"

namespace Quellora::platform {

class TagReaderSession;

// Receives the reports of a tag reader session, one at a time, on the session's own queue.
class TagReaderSessionDelegate {
 public:
  virtual ~TagReaderSessionDelegate() = default;
  virtual void tagReaderSessionDidBecomeActive(const std::shared_ptr<TagReaderSession>& session) = 0;
  // The session has ended; `error` says why (an NFCReaderError for the session's own reasons).
  virtual void tagReaderSessionDidInvalidateWithError(const std::shared_ptr<TagReaderSession>& session,
                                                      std::exception_ptr error) = 0;
  virtual void tagReaderSessionDidDetect(const std::shared_ptr<TagReaderSession>& session,
                                         const std::vector<std::shared_ptr<Iso7816Tag>>& tags) = 0;
};

}  // namespace Quellora::platform
