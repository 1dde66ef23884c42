#pragma once

#include <memory>

#include "platform/nfc/TagReaderSessionProvider.h"

namespace Quellora::platform {

class DispatchQueue;

// Sessions over the PC/SC readers that pcscd offers.
class PcscSessionProvider : public TagReaderSessionProvider {
 public:
  PcscSessionProvider();
  // True when pcscd answers and lists at least one reader.
  bool readingAvailable() const override;
  std::shared_ptr<TagReaderSession> makeSession(std::weak_ptr<TagReaderSessionDelegate> delegate) override;

 private:
  std::shared_ptr<DispatchQueue> queue_;
};

}  // namespace Quellora::platform
