#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/nfc/TagReaderSessionProvider.h"

namespace Quellora::platform {

class DispatchQueue;
class TaskThreads;

// Sessions over the PC/SC readers that pcscd offers. Its sessions' polling
// threads end with it: sessions still running are invalidated and waited for.
class PcscSessionProvider : public TagReaderSessionProvider {
 public:
  PcscSessionProvider();
  ~PcscSessionProvider() override;
  // True when pcscd answers and lists at least one reader.
  bool readingAvailable() const override;
  std::shared_ptr<TagReaderSession> makeSession(std::weak_ptr<TagReaderSessionDelegate> delegate) override;
  void finishReports() override;

 private:
  std::shared_ptr<DispatchQueue> queue_;
  std::shared_ptr<TaskThreads> threads_;
  std::mutex mutex_;
  std::vector<std::weak_ptr<TagReaderSession>> sessions_;
};

}  // namespace Quellora::platform
