/*
 * Makes PC/SC sessions that share one serial report queue and one TaskThreads. It keeps weak
 * references so that it can end the sessions still alive when it goes.
 */
#include "platform/nfc/PcscSessionProvider.h"

#include <winscard.h>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/SystemClock.h"
#include "platform/foundation/TaskThreads.h"
#include "platform/nfc/PcscTagReaderSession.h"

namespace Quellora::platform {

PcscSessionProvider::PcscSessionProvider()
    : queue_(SerialQueue::create("nfc.pcsc.session", std::make_shared<SystemClock>())),
      threads_(std::make_shared<TaskThreads>()) {}

PcscSessionProvider::~PcscSessionProvider() {
  std::vector<std::weak_ptr<TagReaderSession>> sessions;
  {
    std::lock_guard lock(mutex_);
    // Taking the list out under the lock lets invalidate() run without holding mutex_.
    sessions.swap(sessions_);
  }
  for (const auto& weak : sessions) {
    if (auto session = weak.lock()) session->invalidate();
  }
  threads_->joinAll();
  finishReports();  // the reports of those ends
}

bool PcscSessionProvider::readingAvailable() const {
  SCARDCONTEXT context = 0;
  if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) != SCARD_S_SUCCESS) return false;
  DWORD size = 0;
  // With no buffer, the call only asks for the size of the reader-name list. That list ends with
  // an extra NUL, so a size above 1 means at least one name.
  const bool readers = SCardListReaders(context, nullptr, nullptr, &size) == SCARD_S_SUCCESS && size > 1;
  SCardReleaseContext(context);
  return readers;
}

std::shared_ptr<TagReaderSession> PcscSessionProvider::makeSession(std::weak_ptr<TagReaderSessionDelegate> delegate) {
  auto session = std::make_shared<PcscTagReaderSession>(std::move(delegate), queue_, threads_);
  std::lock_guard lock(mutex_);
  // Pruning expired entries on each new session keeps the list from growing with sessions that are
  // already gone.
  std::erase_if(sessions_, [](const auto& weak) { return weak.expired(); });
  sessions_.push_back(session);
  return session;
}

void PcscSessionProvider::finishReports() { queue_->sync([] {}); }

}  // namespace Quellora::platform
