/*
 * Runs the passport chip read behind the chip screen. An attempt takes the process-wide retry
 * guard on the main queue, checks the shared passport's MRZ key and NFC availability, then reads
 * on a worker task while a watchdog waits on the global queue. The read's outcome and the watchdog
 * race through the attempt's completion flag, and only the first to claim it stores a result or
 * counts a failure. A process-wide generation counter ties every posted closure to the series that
 * created it. Leaving the screen, resetting or succeeding moves that counter on, so stale closures
 * return without effect. The guard is released once the worker ends, and a series kept out by a
 * cancelled read runs when that release comes.
 */
#include "screens/passport/ScanChipView.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <optional>
#include <utility>

#include "chip/access/PassportReader.h"
#include "chip/base/ZUDIvevaravIrarazError.h"
#include "chip/lds/NFCPassportModel.h"
#include "documents/Passport.h"
#include "platform/Services.h"
#include "platform/Task.h"
#include "platform/device/IdleTimer.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/ErrorDescription.h"
#include "platform/nfc/InProcessSessionProvider.h"
#include "platform/nfc/NfcAvailability.h"
#include "screens/passport/ChipScanLog.h"
#include "sdk/FloatText.h"

namespace Quellora {

namespace {

using ChipError = ZUDIvevaravIrarazError;
using platform::Services;
namespace log = ChipScanLog;

// Added to timeoutCheckDelay in startRead, this gives the single 31-second wait before
// checkTimeout may claim a read that has not ended.
constexpr auto watchdogDelay = std::chrono::seconds(30);
constexpr auto timeoutCheckDelay = std::chrono::seconds(1);
// Set by countFailure on exhaustion; the layout then shows this text in red with the retry and
// continue buttons.
constexpr const char* exhaustedStatus = "All retries exhausted. Try again or Continue.";

// What outlives every screen: the guard, the start flag, the attempt generation
// (moved on to cancel whatever the attempts of older generations still have
// going), the one pending retry and the reader of the read in flight.
struct ProcessState {
  NFCRetryGuard retryGuard;
  std::mutex nfcStartLock;
  bool nfcStarted = false;
  // Starts at 1 and only grows, so the holder's initial 0 never equals it.
  std::atomic<uint64_t> generation{1};
  // 0 means no retry is pending; otherwise it holds the sequence number of the one delayed retry
  // allowed to run.
  std::atomic<uint64_t> pendingRetry{0};
  // Source of those sequence numbers; adding one before use keeps every number non-zero.
  std::atomic<uint64_t> retrySequence{0};
  std::mutex readLock;
  // Lets cancelAttempts(true) reach the read in flight from any thread; guarded by readLock.
  std::shared_ptr<PassportReader> readingReader;
  // The generation of the attempt that holds the guard, and an attempt turned
  // away by the hold of a cancelled one: it runs once that hold ends.
  std::mutex waitLock;
  uint64_t holder = 0;
  std::function<void()> waiting;
};

// Every thread shares this one instance, and the local static is initialized once even under
// concurrent first calls.
ProcessState& processState() {
  static ProcessState* state = new ProcessState;  // workers may still use it at exit
  return *state;
}

// Ends the watchdogs, checks and the pending retry of every attempt so far, and
// with `cancelRead` the read in flight.
void cancelAttempts(bool cancelRead) {
  ProcessState& process = processState();
  // After this bump, every earlier Attempt::isCurrent, attemptWhileCurrent closure and delayed
  // retry's generation check fails.
  process.generation.fetch_add(1);
  // A delayed retry also checks this slot, and a zero makes its compare-exchange fail.
  process.pendingRetry.store(0);
  if (!cancelRead) return;
  // The reader is copied under the lock and cancelled outside it, so cancelScan never runs while
  // readLock is held.
  std::shared_ptr<PassportReader> reader;
  {
    std::lock_guard lock(process.readLock);
    reader = process.readingReader;
  }
  if (reader) reader->cancelScan();
}

void onMain(std::function<void()> work) { Services::current().mainQueue()->async(std::move(work)); }

// Records which series' attempt holds the guard, so waitForCancelledHold can tell a duplicate from
// a series blocked by a cancelled read.
void holdGuardFor(uint64_t generation) {
  std::lock_guard lock(processState().waitLock);
  processState().holder = generation;
}

// A new series kept out by a cancelled series' read waits for that read to end;
// a duplicate within the running series is dropped.
void waitForCancelledHold(std::function<void()> attempt) {
  ProcessState& process = processState();
  {
    std::lock_guard lock(process.waitLock);
    // A holder equal to the live generation means the running series owns the guard, so this
    // attempt is a duplicate and is dropped.
    if (process.holder == process.generation.load()) return;
    // Only one waiting attempt is kept, and a later one replaces it; as an attemptWhileCurrent
    // closure it still does nothing if its series is cancelled before it runs.
    process.waiting = std::move(attempt);
  }
  log::console("🔵 NFC: Waiting for the cancelled read to end");
}

void releaseGuard(uint64_t guardResets) {
  ProcessState& process = processState();
  // Hands back the reset count the attempt recorded when it acquired the guard.
  process.retryGuard.releaseIfNotResetSince(guardResets);
  std::function<void()> next;
  {
    std::lock_guard lock(process.waitLock);
    // The exchange empties the slot, so a parked attempt is posted at most once.
    next = std::exchange(process.waiting, nullptr);
  }
  if (next) onMain(std::move(next));
}

void setIdleTimerDisabled(bool disabled) { Services::current().idleTimer()->setDisabled(disabled); }

// Converts fractional seconds to the platform duration; duration_cast drops any part finer than
// that duration's tick.
platform::Duration secondsOf(double seconds) {
  return std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(seconds));
}

// The case name with its payload in parentheses.
std::string textualForm(const ChipError& error) {
  std::string form(ChipError::caseName(error.kind()));
  // With an empty text the form is the bare case name, without parentheses.
  if (!error.text().empty()) form += "(" + error.text() + ")";
  return form;
}

// Rethrows to test the exception's type. A ChipError is copied into the caller's holder and its
// address returned, so the pointer lives as long as the holder; any other exception gives nullptr.
const ChipError* chipErrorOf(const std::exception_ptr& error, std::optional<ChipError>& holder) {
  try {
    std::rethrow_exception(error);
  } catch (const ChipError& chip) {
    holder.emplace(chip);
  } catch (...) {
  }
  return holder ? &*holder : nullptr;
}

}  // namespace

// One read: its key, the generation it belongs to, its completion flag (the
// outcome that sets it first is the only one handled) and its read task.
struct ScanChipView::Attempt {
  // Set only after asyncFunction finds a valid key; readPassport receives it.
  std::string mrzKey;
  uint64_t generation = 0;
  // The guard's reset count when this attempt acquired it, handed back on release.
  uint64_t guardResets = 0;
  // The shared pointer keeps the reader alive for the worker and the watchdog after the view copy
  // is gone.
  std::shared_ptr<PassportReader> reader;
  // Mutable so the const complete() can claim it. Atomic because the watchdog claims it on the
  // global queue while outcomes claim it on the main queue.
  mutable std::atomic<bool> completed{false};
  std::optional<platform::Task> readTask;

  // False once cancelAttempts has run after this attempt took its generation.
  bool isCurrent() const { return processState().generation.load() == generation; }
  // Returns true only for the first caller; every later call finds true and fails the exchange.
  bool complete() const {
    bool expected = false;
    return completed.compare_exchange_strong(expected, true);
  }
};

// Delegates with no callbacks, so defaultReader builds the reader.
ScanChipView::ScanChipView() : ScanChipView(nullptr, nullptr, nullptr) {}

// passportReader's initializer reads masterListURL, which relies on masterListURL being declared,
// and so initialized, before it.
ScanChipView::ScanChipView(Callback complete, Callback back, Callback retry, std::string progressText,
                           std::shared_ptr<PassportReader> reader)
    : onComplete(std::move(complete)),
      onBack(std::move(back)),
      onRetry(std::move(retry)),
      passport(&Passport::shared()),
      masterListURL(masterListLookup()),
      passportReader(reader ? std::move(reader) : defaultReader(masterListURL)),
      state(std::make_shared<ScanChipState>(std::move(progressText))) {}

std::optional<std::filesystem::path> ScanChipView::masterListLookup() {
  return Services::current().mainBundle()->pathForResource("masterlist", "pem");
}

std::shared_ptr<PassportReader> ScanChipView::defaultReader(const std::optional<std::filesystem::path>& masterList) {
  const auto availability = Services::current().nfcAvailability();
  // A missing availability service and one without sessions both end in the fallback below.
  std::shared_ptr<platform::TagReaderSessionProvider> sessions = availability ? availability->sessions() : nullptr;
  // No chip sessions at all: a provider that never offers a tag.
  if (!sessions) sessions = std::make_shared<platform::InProcessSessionProvider>(nullptr);
  return std::make_shared<PassportReader>(masterList, std::move(sessions));
}

NFCRetryGuard& ScanChipView::retryGuard() { return processState().retryGuard; }

bool ScanChipView::nfcStarted() {
  std::lock_guard lock(processState().nfcStartLock);
  return processState().nfcStarted;
}

// 1.5 s doubled for each count above 1, capped at 8. Counts 0 and 1 give 1.5, 2 gives 3, 3 gives
// 6, and 4 would give 12 but returns 8.
double ScanChipView::computeRetryDelay(int retryCount) {
  return std::min(1.5 * std::pow(2.0, std::max(0, retryCount - 1)), 8.0);
}

void ScanChipView::onAppear() const {
  ProcessState& process = processState();
  {
    std::unique_lock lock(process.nfcStartLock);
    // The start flag keeps a repeated appearance from starting a second series; the lock is
    // dropped before logging.
    if (process.nfcStarted) {
      lock.unlock();
      log::console("⚠️ NFC: onAppear called again (UIHostingController), but NFC already started - ignoring");
      return;
    }
    process.nfcStarted = true;
  }
  log::console("🔵 NFC: onAppear - Starting NFC for the first time");
  launchAttempt();
}

void ScanChipView::onDisappear() const {
  {
    std::lock_guard lock(processState().nfcStartLock);
    processState().nfcStarted = false;
  }
  log::console("🔵 NFC: onDisappear - Reset NFC started flag");
  // Cancels the read as well, so the reader in flight receives cancelScan.
  cancelAttempts(true);
}

void ScanChipView::resetNFCState() {
  {
    std::lock_guard lock(processState().nfcStartLock);
    processState().nfcStarted = false;
  }
  cancelAttempts(true);
  processState().retryGuard.reset();
  log::console("🔄 NFC: All static state reset - ready for new verification");
}

void ScanChipView::manualRetry() const {
  log::console("🔵 NFC: Manual retry triggered by user");
  passport->resetNFCRetryCount();
  // resetNFCState bumps the generation before launchAttempt captures it. The new attempt is
  // therefore current, while everything of the old series is not.
  resetNFCState();
  // Clearing the flag now hides the retry buttons before the attempt posts its own state.
  state->attemptsExhausted.set(false);
  state->nfcStatus.set("Retrying...");
  launchAttempt();
}

// Captures a copy of the view, which shares its state pointer, and the generation at creation; the
// closure calls asyncFunction only if no cancel has happened since.
std::function<void()> ScanChipView::attemptWhileCurrent() const {
  return [view = *this, generation = processState().generation.load()] {
    if (processState().generation.load() == generation) view.asyncFunction();
  };
}

void ScanChipView::launchAttempt() const { onMain(attemptWhileCurrent()); }

void ScanChipView::asyncFunction() const {
  NFCRetryGuard& guard = processState().retryGuard;
  // A failed acquire means some attempt holds the guard; waitForCancelledHold decides whether to
  // drop this one or park it.
  if (!guard.tryAcquire()) {
    log::console("⚠️ NFC: Blocking duplicate asyncFunction call - retry already in progress");
    waitForCancelledHold(attemptWhileCurrent());
    return;
  }
  auto attempt = std::make_shared<Attempt>();
  // Read after acquiring, so the attempt belongs to whatever series is live now.
  attempt->generation = processState().generation.load();
  attempt->guardResets = guard.resets();
  holdGuardFor(attempt->generation);
  attempt->reader = passportReader;

  // The stored count is of failures so far, so the first attempt is number 1.
  const long number = passport->nfcRetryCount() + 1;
  log::console("🔵 NFC: ScanChipView.asyncFunction() - Starting NFC attempt " + std::to_string(number) + "/3",
               "🔵 NFC: ScanChipView.asyncFunction() - Starting NFC attempt %ld/3", number);
  log::debug("Starting NFC attempt " + std::to_string(number) + "/3");
  // Screen updates go through the main queue and are skipped if the series was cancelled in
  // between.
  onMain([view = *this, attempt] {
    if (!attempt->isCurrent()) return;
    view.state->isScanning.set(true);
    view.state->attemptsExhausted.set(false);
    view.state->nfcStatus.set("Starting scan (attempt " + std::to_string(view.passport->nfcRetryCount() + 1) + ")");
  });

  const auto mrz = passport->passportMRZData();
  const auto key = mrz ? mrz->mrzKeyForRFID() : std::nullopt;
  // A missing MRZ record and a record without an RFID key both take this path.
  if (!key) {
    log::console("❌ NFC: Invalid MRZ data - going back to passport scanning");
    log::warning("Invalid MRZ data - going back to passport scanning to retake image");
    onMain([view = *this, attempt] {
      if (attempt->isCurrent()) view.clearPageAndRescan();
    });
    // Each early exit releases the guard itself, since no worker will reach finishRead.
    releaseGuard(attempt->guardResets);
    return;
  }
  attempt->mrzKey = *key;
  // The key is the chip's access secret: only its presence is logged.
  log::console("✅ NFC: Valid MRZ data found, MRZ key present");
  log::console("🔵 NFC: Checking NFCNDEFReaderSession.readingAvailable...");
  log::debug("Checking NFC availability");

  const auto availability = Services::current().nfcAvailability();
  // No availability service counts as no NFC: the flow completes without chip data rather than
  // failing.
  if (!availability || !availability->readingAvailable()) {
    log::console("❌ NFC: NFC not available on this device, proceeding to verification");
    log::debug("NFC not available, proceeding to verification silently");
    onMain([view = *this, attempt] {
      if (attempt->isCurrent() && view.onComplete) view.onComplete();
    });
    releaseGuard(attempt->guardResets);
    return;
  }
  log::console("✅ NFC: NFCNDEFReaderSession.readingAvailable = TRUE");
  startRead(attempt);
}

void ScanChipView::startRead(const std::shared_ptr<Attempt>& attempt) const {
  log::console("🔵 NFC: Creating Task to run RFID scan...");
  // Switched on main; finishRead and handleTimeout switch it back.
  onMain([] {
    setIdleTimerDisabled(true);
    log::console("🔵 NFC: Device idle timer disabled for scanning");
  });
  {
    // Publishing the reader before the task starts lets a cancel issued from now on reach this
    // read.
    std::lock_guard lock(processState().readLock);
    processState().readingReader = attempt->reader;
  }
  // The worker receives the attempt by shared pointer, so the attempt outlives this call.
  attempt->readTask = platform::Task::run([view = *this, attempt] { view.readOnWorker(attempt); });
  // The watchdog's 30 s and the check's 1 s more, as one wait on the services' clock.
  Services::current().globalQueue()->asyncAfter(watchdogDelay + timeoutCheckDelay,
                                                [view = *this, attempt] { view.checkTimeout(attempt); });
}

void ScanChipView::readOnWorker(const std::shared_ptr<Attempt>& attempt) const {
  // A screen left before the read began starts no NFC session (its cancel found none to end).
  if (attempt->isCurrent()) runRead(attempt);
  {
    std::lock_guard lock(processState().readLock);
    // Cleared only if the slot still points at this attempt's reader.
    if (processState().readingReader == attempt->reader) processState().readingReader.reset();
  }
  // Posted whether the read ran, succeeded or failed, and posted after any outcome handler runRead
  // posted.
  onMain([view = *this, attempt] { view.finishRead(*attempt); });
}

void ScanChipView::runRead(const std::shared_ptr<Attempt>& attempt) const {
  log::console("🔵 NFC: Calling passportReader.readPassport()...");
  onMain([view = *this, attempt] {
    if (!attempt->isCurrent()) return;
    view.state->nfcStatus.set("Polling for tag...");
    view.state->isScanning.set(true);
  });
  try {
    // The model comes back on this worker; any exception, whatever its type, is caught below.
    auto model = attempt->reader->readPassport(attempt->mrzKey);
    log::console("✅ NFC: RFID scan completed successfully!");
    log::debug("RFID scan completed successfully");
    onMain([view = *this, attempt, model] { view.handleSuccess(*attempt, model); });
  } catch (...) {
    // Kept as an exception_ptr and handed to the main queue, where handleError inspects its type.
    const std::exception_ptr error = std::current_exception();
    const std::string description = platform::errorDescription(error);
    log::console("❌ NFC: RFID scan failed with error: " + description, "❌ NFC: RFID scan failed with error: %s",
                 description.c_str());
    onMain([view = *this, attempt, error] { view.handleError(*attempt, error); });
  }
}

// Runs on the global queue 31 s after startRead. Claiming completion first makes any later success
// or error from the same read return without effect.
void ScanChipView::checkTimeout(const std::shared_ptr<Attempt>& attempt) const {
  if (!attempt->complete()) return;  // the read ended first
  // Also ends a read that registered just after its screen was left.
  attempt->reader->cancelScan();
  // A cancelled series still has its read cancelled, but no failure is counted.
  if (!attempt->isCurrent()) return;
  log::debug("NFC scan timeout after 30 seconds, automatically retrying...");
  onMain([view = *this, attempt] { view.handleTimeout(*attempt); });
}

void ScanChipView::handleSuccess(const Attempt& attempt, std::shared_ptr<NFCPassportModel> model) const {
  // Ignores both a cancelled series and an attempt the watchdog has already claimed.
  if (!attempt.isCurrent() || !attempt.complete()) return;
  passport->setPassportRFIDData(std::move(model));
  state->nfcStatus.set("Tag read successfully");
  state->isScanning.set(false);
  state->attemptsExhausted.set(false);
  if (!masterListURL) {
    log::warning("Passive authentication ran without a master list: the document signer's certificate chain was not checked");
  }
  cancelAttempts(false);  // the watchdog and anything else of this series
  if (onComplete) onComplete();
}

void ScanChipView::handleError(const Attempt& attempt, std::exception_ptr error) const {
  if (!attempt.isCurrent() || !attempt.complete()) return;
  state->isScanning.set(false);
  std::optional<ChipError> holder;
  // Errors of other types go straight to counting a failure.
  if (const ChipError* chip = chipErrorOf(error, holder)) {
    const std::string form = textualForm(*chip);
    log::console("❌ NFC: Error is ZUDIvevaravIrarazError: " + form, "❌ NFC: Error is ZUDIvevaravIrarazError: %s",
                 form.c_str());
    // A refused key is not counted as a failure; the page data is cleared and the flow goes back
    // for a new capture.
    if (chip->kind() == ChipError::Kind::InvalidMRZKey) {
      log::console("❌ NFC: Invalid MRZ key detected. Going back to passport scanning.");
      log::debug("Invalid MRZ key detected. Going back to passport scanning to retake image.");
      clearPageAndRescan();
      return;
    }
    log::console("❌ NFC: Other ZUDIvevaravIrarazError: " + form, "❌ NFC: Other ZUDIvevaravIrarazError: %s",
                 form.c_str());
  }
  countFailure(attempt, false);
}

void ScanChipView::handleTimeout(const Attempt& attempt) const {
  // Restored before the generation check, so a cancelled series still gets the idle timer back.
  setIdleTimerDisabled(false);
  log::console("🔵 NFC: Device idle timer re-enabled after timeout");
  if (!attempt.isCurrent()) return;
  countFailure(attempt, true);
}

void ScanChipView::finishRead(const Attempt& attempt) const {
  setIdleTimerDisabled(false);
  log::console("🔵 NFC: Device idle timer re-enabled after scan completion");
  if (attempt.isCurrent()) state->isScanning.set(false);
  // Runs for every read that started, so the guard held since asyncFunction is given up once the
  // worker is done.
  releaseGuard(attempt.guardResets);
}

void ScanChipView::countFailure(const Attempt& attempt, bool afterTimeout) const {
  // The count is raised before the delay is computed, so the first failure waits
  // computeRetryDelay(1) = 1.5 s and the second 3 s.
  const bool exhausted = passport->incrementNFCRetryCount();
  const long count = passport->nfcRetryCount();
  // On exhaustion only the status and flag change, and no retry is scheduled.
  if (exhausted) {
    if (afterTimeout) {
      log::console("🔵 NFC: All retry attempts exhausted after timeout. Presenting user options.");
    } else {
      log::console("🔵 NFC: All retry attempts exhausted (" + std::to_string(count) + " tries). Presenting user options.",
                   "🔵 NFC: All retry attempts exhausted (%ld tries). Presenting user options.", count);
      log::debug("NFC reading failed " + std::to_string(count) + " times. Presenting user options.");
    }
    state->nfcStatus.set(exhaustedStatus);
    state->attemptsExhausted.set(true);
    return;
  }
  const double wait = computeRetryDelay(static_cast<int>(count));
  const std::string waitText = FloatText::describe(wait);
  if (afterTimeout) {
    log::console("🔵 NFC: Timeout on attempt " + std::to_string(count) + ", retrying in " + waitText + "s...",
                 "🔵 NFC: Timeout on attempt %ld, retrying in %f seconds...", count, wait);
  } else {
    log::console("🔵 NFC: NFC attempt " + std::to_string(count) + " failed, retrying in " + waitText + "s...",
                 "🔵 NFC: NFC attempt %ld failed, retrying in %f seconds...", count, wait);
    log::debug("NFC attempt " + std::to_string(count) + " failed, retrying in " + waitText + "s.");
  }
  // The status truncates the wait to whole seconds, so 1.5 shows as 1s while the log keeps 1.5.
  state->nfcStatus.set("Retrying in " + std::to_string(static_cast<long>(wait)) + "s...");
  // Tied to the failed attempt's generation, so a cancel before the timer fires stops the retry.
  scheduleRetry(wait, attempt.generation);
}

void ScanChipView::scheduleRetry(double wait, uint64_t generation) const {
  ProcessState& process = processState();
  // Each call draws a fresh number, so a stale timer cannot clear a newer retry's slot.
  const uint64_t retry = process.retrySequence.fetch_add(1) + 1;
  uint64_t none = 0;
  if (!process.pendingRetry.compare_exchange_strong(none, retry)) return;  // one is pending already
  // When the timer fires it must swap its own number back to 0. A cancel, or the slot's later
  // reuse by another retry, leaves a different value and this timer stops.
  Services::current().mainQueue()->asyncAfter(secondsOf(wait), [view = *this, retry, generation] {
    uint64_t expected = retry;
    if (!processState().pendingRetry.compare_exchange_strong(expected, 0)) return;  // cancelled
    if (processState().generation.load() != generation) return;
    view.asyncFunction();
  });
}

// Clears the scan, MRZ data and chip data so the next capture starts from an empty record; with
// neither callback set, nothing else happens.
void ScanChipView::clearPageAndRescan() const {
  passport->setPassportScan(nullptr);
  passport->setPassportMRZData(std::nullopt);
  passport->setPassportRFIDData(nullptr);
  if (onRescanPage) {
    onRescanPage();
  } else if (onBack) {
    onBack();
  }
}

}  // namespace Quellora
