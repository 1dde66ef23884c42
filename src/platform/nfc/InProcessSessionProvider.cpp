/*
 * Makes in-process sessions, each over a fresh tag from the factory, all reporting on one serial
 * queue. finishReports() queues an empty task and waits for it, so the reports queued before it
 * run first. The destructor relies on this.
 */
#include "platform/nfc/InProcessSessionProvider.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/SystemClock.h"
#include "platform/nfc/InProcessTagReaderSession.h"

namespace Quellora::platform {

InProcessSessionProvider::InProcessSessionProvider(TagFactory makeTag)
    : makeTag_(std::move(makeTag)), queue_(SerialQueue::create("nfc.session", std::make_shared<SystemClock>())) {}

InProcessSessionProvider::~InProcessSessionProvider() { finishReports(); }

std::shared_ptr<TagReaderSession> InProcessSessionProvider::makeSession(
    std::weak_ptr<TagReaderSessionDelegate> delegate) {
  return std::make_shared<InProcessTagReaderSession>(makeTag_(), std::move(delegate), queue_);
}

void InProcessSessionProvider::finishReports() { queue_->sync([] {}); }

}  // namespace Quellora::platform
