#pragma once

#include <functional>
#include <memory>

#include "platform/nfc/TagReaderSessionProvider.h"

namespace Quellora::platform {

class DispatchQueue;

// Sessions over tags made in this process (a virtual chip); one new tag per session.
class InProcessSessionProvider : public TagReaderSessionProvider {
 public:
  using TagFactory = std::function<std::shared_ptr<Iso7816Tag>()>;
  explicit InProcessSessionProvider(TagFactory makeTag);
  // Runs the session reports still queued before it goes.
  ~InProcessSessionProvider() override;
  bool readingAvailable() const override { return static_cast<bool>(makeTag_); }
  std::shared_ptr<TagReaderSession> makeSession(std::weak_ptr<TagReaderSessionDelegate> delegate) override;
  void finishReports() override;

 private:
  TagFactory makeTag_;
  std::shared_ptr<DispatchQueue> queue_;
};

}  // namespace Quellora::platform
