#pragma once

#include <atomic>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/nfc/TagReaderSession.h"
#include "platform/nfc/TagReaderSessionDelegate.h"

namespace Quellora::platform {

class DispatchQueue;
class TaskThreads;

// A session over the PC/SC readers of pcsc-lite: waits for a card in any
// reader, hands it over as one ISO 7816 tag and ends on removal or a reader error.
class PcscTagReaderSession : public TagReaderSession {
 public:
  // The polling thread runs on `threads`, which waits for it.
  PcscTagReaderSession(std::weak_ptr<TagReaderSessionDelegate> delegate, std::shared_ptr<DispatchQueue> queue,
                       std::weak_ptr<TaskThreads> threads);
  ~PcscTagReaderSession() override;
  std::string alertMessage() const override;
  void setAlertMessage(const std::string& message) override;
  void begin() override;
  void invalidate() override;
  void invalidate(const std::string& errorMessage) override;
  void connect(const std::shared_ptr<Iso7816Tag>& tag) override;

 private:
  class Card;
  void poll();
  // The reader holding a card, or empty when the session ended first.
  std::string waitForCard();
  void watchRemoval(const std::string& reader);
  void end(std::exception_ptr reason);
  void report(std::function<void(TagReaderSessionDelegate&)> call);

  std::weak_ptr<TagReaderSessionDelegate> delegate_;
  std::shared_ptr<DispatchQueue> queue_;
  std::weak_ptr<TaskThreads> threads_;
  std::atomic<bool> ended_{false};
  std::atomic<long> watchContext_{0};  // the polling context, cancelled by the end
  std::shared_ptr<Card> card_;
  mutable std::mutex mutex_;
  std::string alertMessage_;
};

}  // namespace Quellora::platform
