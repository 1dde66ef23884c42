#include "platform/nfc/PcscSessionProvider.h"

#include <winscard.h>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/SystemClock.h"
#include "platform/nfc/PcscTagReaderSession.h"

namespace Quellora::platform {

PcscSessionProvider::PcscSessionProvider()
    : queue_(SerialQueue::create("nfc.pcsc.session", std::make_shared<SystemClock>())) {}

bool PcscSessionProvider::readingAvailable() const {
  SCARDCONTEXT context = 0;
  if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) != SCARD_S_SUCCESS) return false;
  DWORD size = 0;
  const bool readers = SCardListReaders(context, nullptr, nullptr, &size) == SCARD_S_SUCCESS && size > 1;
  SCardReleaseContext(context);
  return readers;
}

std::shared_ptr<TagReaderSession> PcscSessionProvider::makeSession(std::weak_ptr<TagReaderSessionDelegate> delegate) {
  return std::make_shared<PcscTagReaderSession>(std::move(delegate), queue_);
}

}  // namespace Quellora::platform
