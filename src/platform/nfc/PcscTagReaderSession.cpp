/*
 * Runs one PC/SC polling session. begin hands poll to a TaskThreads thread; poll reports activity,
 * waits for a present, responsive card, connects it as a Card with its own context, reports it,
 * then watches until the card leaves. end may come from any thread and acts once: it cancels the
 * polling context to wake a blocked status wait, closes the card so later exchanges throw, and
 * posts the invalidation report. All reports go through queue_ and are dropped when the delegate
 * is gone.
 */
#include "platform/nfc/PcscTagReaderSession.h"

#include <winscard.h>

#include <cstring>
#include <thread>
#include <vector>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/TaskThreads.h"
#include "platform/nfc/NFCReaderError.h"

namespace Quellora::platform {

namespace {

// Bounds each blocking status wait and each sleep while no reader exists, so a set ended_ is
// noticed within about this long.
constexpr DWORD kPollMilliseconds = 250;

std::exception_ptr nfcError(NFCReaderError::Code code) { return std::make_exception_ptr(NFCReaderError(code)); }

// Empty when a query fails or reports no readers. The first call only sizes the buffer; the second
// fills NUL-terminated names closed by an empty one, which the loop walks.
std::vector<std::string> readerNames(SCARDCONTEXT context) {
  DWORD size = 0;
  if (SCardListReaders(context, nullptr, nullptr, &size) != SCARD_S_SUCCESS || size == 0) return {};
  std::vector<char> names(size);
  if (SCardListReaders(context, nullptr, names.data(), &size) != SCARD_S_SUCCESS) return {};
  std::vector<std::string> list;
  for (const char* name = names.data(); *name; name += std::strlen(name) + 1) list.emplace_back(name);
  return list;
}

}  // namespace

// A connected card; its own context, so exchanges never wait for the polling thread.
class PcscTagReaderSession::Card : public Iso7816Tag {
 public:
  ~Card() override {
    if (card_) SCardDisconnect(card_, SCARD_LEAVE_CARD);
    if (context_) SCardReleaseContext(context_);
  }
  // Accepts T0 or T1; the protocol chosen goes to protocol_ and picks the PCI in sendCommand. On
  // failure, whatever was acquired is released by the destructor.
  bool open(const std::string& reader) {
    if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context_) != SCARD_S_SUCCESS) return false;
    return SCardConnect(context_, reader.c_str(), SCARD_SHARE_SHARED, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &card_,
                        &protocol_) == SCARD_S_SUCCESS;
  }
  ResponseAPDU sendCommand(const CommandApdu& apdu) override {
    std::lock_guard lock(mutex_);
    if (closed_) throw NFCReaderError(NFCReaderError::Code::readerTransceiveErrorSessionInvalidated);
    const Bytes command = apdu.bytes();
    // Room for 65536 response bytes plus the two status bytes.
    Bytes answer(65538);
    DWORD length = static_cast<DWORD>(answer.size());
    const SCARD_IO_REQUEST* pci = protocol_ == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0 : SCARD_PCI_T1;
    if (SCardTransmit(card_, pci, command.data(), static_cast<DWORD>(command.size()), nullptr, answer.data(),
                      &length) != SCARD_S_SUCCESS ||
        length < 2) {
      throw NFCReaderError(NFCReaderError::Code::readerTransceiveErrorTagConnectionLost);
    }
    ResponseAPDU response;
    // The last two bytes are the status, the rest data: a 5-byte answer gives 3 data bytes, sw1 =
    // answer[3], sw2 = answer[4].
    response.sw1 = answer[length - 2];
    response.sw2 = answer[length - 1];
    response.data.assign(answer.begin(), answer.begin() + static_cast<std::ptrdiff_t>(length - 2));
    return response;
  }
  // Shares sendCommand's mutex, so an exchange in progress finishes and every later one throws
  // session-invalidated.
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }

 private:
  std::mutex mutex_;
  bool closed_ = false;
  SCARDCONTEXT context_ = 0;
  SCARDHANDLE card_ = 0;
  DWORD protocol_ = 0;
};

PcscTagReaderSession::PcscTagReaderSession(std::weak_ptr<TagReaderSessionDelegate> delegate,
                                           std::shared_ptr<DispatchQueue> queue, std::weak_ptr<TaskThreads> threads)
    : delegate_(std::move(delegate)), queue_(std::move(queue)), threads_(std::move(threads)) {}

PcscTagReaderSession::~PcscTagReaderSession() = default;

std::string PcscTagReaderSession::alertMessage() const {
  std::lock_guard lock(mutex_);
  return alertMessage_;
}

void PcscTagReaderSession::setAlertMessage(const std::string& message) {
  std::lock_guard lock(mutex_);
  alertMessage_ = message;
}

// Without TaskThreads there is no thread to poll on, so the session ends at once. The lambda's
// shared pointer keeps the session alive until poll returns, which requires the session to be
// owned by a shared_ptr.
void PcscTagReaderSession::begin() {
  auto threads = threads_.lock();
  if (!threads) {
    end(nfcError(NFCReaderError::Code::readerSessionInvalidationErrorSessionTerminatedUnexpectedly));
    return;
  }
  threads->start([self = std::static_pointer_cast<PcscTagReaderSession>(shared_from_this())] { self->poll(); });
}

void PcscTagReaderSession::invalidate() { end(nfcError(NFCReaderError::Code::readerSessionInvalidationErrorUserCanceled)); }

void PcscTagReaderSession::invalidate(const std::string& errorMessage) {
  setAlertMessage(errorMessage);
  invalidate();
}

// Passes only for the Card this session handed over, and only before the session ended.
void PcscTagReaderSession::connect(const std::shared_ptr<Iso7816Tag>& tag) {
  std::lock_guard lock(mutex_);
  if (ended_ || !card_ || tag != card_) throw NFCReaderError(NFCReaderError::Code::readerTransceiveErrorTagNotConnected);
}

void PcscTagReaderSession::poll() {
  report([self = shared_from_this()](TagReaderSessionDelegate& delegate) { delegate.tagReaderSessionDidBecomeActive(self); });
  SCARDCONTEXT context = 0;
  if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) != SCARD_S_SUCCESS) {
    end(nfcError(NFCReaderError::Code::readerSessionInvalidationErrorSessionTerminatedUnexpectedly));
    return;
  }
  // Published so end can cancel the waits on this context; cleared before release so a later end
  // does not cancel a released context.
  watchContext_ = context;
  // end may have run before the context was stored and found nothing to cancel.
  if (ended_) SCardCancel(context);
  const std::string reader = waitForCard();
  if (!reader.empty()) {
    auto card = std::make_shared<Card>();
    if (!card->open(reader)) {
      end(nfcError(NFCReaderError::Code::readerTransceiveErrorTagConnectionLost));
    } else {
      {
        std::lock_guard lock(mutex_);
        card_ = card;
      }
      report([self = shared_from_this(), card](TagReaderSessionDelegate& delegate) {
        delegate.tagReaderSessionDidDetect(self, {card});
      });
      watchRemoval(reader);
    }
  }
  watchContext_ = 0;
  SCardReleaseContext(context);
}

std::string PcscTagReaderSession::waitForCard() {
  const SCARDCONTEXT context = watchContext_;
  // The reader list is rebuilt on each pass, so readers plugged in while waiting are picked up.
  while (!ended_) {
    std::vector<std::string> names = readerNames(context);
    std::vector<SCARD_READERSTATE> states(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
      states[i].szReader = names[i].c_str();
      states[i].dwCurrentState = SCARD_STATE_UNAWARE;
    }
    if (!states.empty()) {
      // A zero timeout against UNAWARE states reads every reader's current state; the first reader
      // with a present, non-mute card wins.
      LONG result = SCardGetStatusChange(context, 0, states.data(), static_cast<DWORD>(states.size()));
      for (size_t i = 0; result == SCARD_S_SUCCESS && i < states.size(); ++i) {
        if ((states[i].dwEventState & SCARD_STATE_PRESENT) && !(states[i].dwEventState & SCARD_STATE_MUTE)) return names[i];
      }
      // With event states as current, the next call blocks until a reader changes; a timeout or
      // end's cancel just loops back to check ended_.
      for (auto& state : states) state.dwCurrentState = state.dwEventState;
      result = SCardGetStatusChange(context, kPollMilliseconds, states.data(), static_cast<DWORD>(states.size()));
      if (result != SCARD_S_SUCCESS && result != SCARD_E_TIMEOUT && result != SCARD_E_CANCELLED) {
        end(nfcError(NFCReaderError::Code::readerSessionInvalidationErrorSessionTerminatedUnexpectedly));
      }
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(kPollMilliseconds));  // waiting for a reader to appear
    }
  }
  return {};
}

void PcscTagReaderSession::watchRemoval(const std::string& reader) {
  SCARD_READERSTATE state{};
  state.szReader = reader.c_str();
  // UNAWARE makes the first call return the current state at once; later calls wait for a change.
  state.dwCurrentState = SCARD_STATE_UNAWARE;
  while (!ended_) {
    LONG result = SCardGetStatusChange(watchContext_, kPollMilliseconds, &state, 1);
    if (result == SCARD_S_SUCCESS) {
      if (!(state.dwEventState & SCARD_STATE_PRESENT)) {
        end(nfcError(NFCReaderError::Code::readerTransceiveErrorTagConnectionLost));
        return;
      }
      state.dwCurrentState = state.dwEventState;
    } else if (result != SCARD_E_TIMEOUT && result != SCARD_E_CANCELLED) {
      end(nfcError(NFCReaderError::Code::readerSessionInvalidationErrorSessionTerminatedUnexpectedly));
      return;
    }
  }
}

void PcscTagReaderSession::end(std::exception_ptr reason) {
  // Only the first caller gets through, so the delegate sees one invalidation report whatever
  // reasons follow.
  if (ended_.exchange(true)) return;
  if (const SCARDCONTEXT context = watchContext_) SCardCancel(context);
  std::shared_ptr<Card> card;
  {
    std::lock_guard lock(mutex_);
    card = card_;
  }
  // Closed outside the session mutex, since close waits for the card's own mutex that a running
  // exchange holds.
  if (card) card->close();
  report([self = shared_from_this(), reason](TagReaderSessionDelegate& delegate) {
    delegate.tagReaderSessionDidInvalidateWithError(self, reason);
  });
}

void PcscTagReaderSession::report(std::function<void(TagReaderSessionDelegate&)> call) {
  // The delegate is locked only when the call runs, so the queue does not keep it alive.
  queue_->async([delegate = delegate_, call = std::move(call)] {
    if (auto target = delegate.lock()) call(*target);
  });
}

}  // namespace Quellora::platform
