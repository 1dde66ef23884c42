/*
 * Runs a session over a tag object that lives in this process. The ended flag is shared by the
 * session and the SessionTag it hands out, so end() stops further exchanges at once. Delegate
 * reports go through the serial queue, and the captured self pointer keeps the session alive until
 * they run.
 */
#include "platform/nfc/InProcessTagReaderSession.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/nfc/NFCReaderError.h"

namespace Quellora::platform {

// The session's view of the tag: no exchange once the session has ended.
class InProcessTagReaderSession::SessionTag : public Iso7816Tag {
 public:
  SessionTag(std::shared_ptr<Iso7816Tag> tag, std::shared_ptr<std::atomic<bool>> ended)
      : tag_(std::move(tag)), ended_(std::move(ended)) {}
  ResponseAPDU sendCommand(const CommandApdu& apdu) override {
    // Checked on every command, so a tag kept past the end fails as invalidated instead of
    // reaching the underlying tag.
    if (*ended_) throw NFCReaderError(NFCReaderError::Code::readerTransceiveErrorSessionInvalidated);
    return tag_->sendCommand(apdu);
  }

 private:
  std::shared_ptr<Iso7816Tag> tag_;
  std::shared_ptr<std::atomic<bool>> ended_;
};

InProcessTagReaderSession::InProcessTagReaderSession(std::shared_ptr<Iso7816Tag> tag,
                                                     std::weak_ptr<TagReaderSessionDelegate> delegate,
                                                     std::shared_ptr<DispatchQueue> queue)
    : ended_(std::make_shared<std::atomic<bool>>(false)),
      tag_(std::make_shared<SessionTag>(std::move(tag), ended_)),
      delegate_(std::move(delegate)),
      queue_(std::move(queue)) {}

std::string InProcessTagReaderSession::alertMessage() const {
  std::lock_guard lock(mutex_);
  return alertMessage_;
}

void InProcessTagReaderSession::setAlertMessage(const std::string& message) {
  std::lock_guard lock(mutex_);
  alertMessage_ = message;
}

void InProcessTagReaderSession::begin() {
  auto self = shared_from_this();
  queue_->async([self, this] {
    if (*ended_) return;
    auto delegate = delegate_.lock();
    if (!delegate) return;
    delegate->tagReaderSessionDidBecomeActive(self);
    // Checked again because the delegate may end the session from tagReaderSessionDidBecomeActive.
    if (!*ended_) delegate->tagReaderSessionDidDetect(self, {tag_});
  });
}

void InProcessTagReaderSession::invalidate() { end(); }

void InProcessTagReaderSession::invalidate(const std::string& errorMessage) {
  setAlertMessage(errorMessage);
  end();
}

void InProcessTagReaderSession::connect(const std::shared_ptr<Iso7816Tag>& tag) {
  // Only the SessionTag this session handed out is accepted, compared by pointer.
  if (*ended_ || tag != tag_) throw NFCReaderError(NFCReaderError::Code::readerTransceiveErrorTagNotConnected);
}

void InProcessTagReaderSession::end() {
  // exchange lets only the first end queue a report, and later calls do nothing. Both forms of
  // invalidate report user cancellation.
  if (ended_->exchange(true)) return;
  auto self = shared_from_this();
  queue_->async([self, this] {
    if (auto delegate = delegate_.lock()) {
      delegate->tagReaderSessionDidInvalidateWithError(
          self, std::make_exception_ptr(NFCReaderError(NFCReaderError::Code::readerSessionInvalidationErrorUserCanceled)));
    }
  });
}

}  // namespace Quellora::platform
