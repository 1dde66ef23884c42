/*
 * Runs NFC passport reads, one pending read at a time. readPassport wraps each call in a Read,
 * makes it the pending read under the mutex, begins a platform session and blocks on the Read's
 * future. Session callbacks find the pending Read by its session, and either start a reading task
 * or fail the read. A Read is settled by whichever path takes it out of pending_ (a newer read,
 * cancelScan, or claim from an end report or a task), so its promise is set at most once. A
 * successful model goes through passive verification before it is delivered. The destructor
 * cancels, joins the tasks, drains the session reports and waits until the shared core is gone.
 */
#include "chip/access/PassportReader.h"

#include <future>
#include <mutex>

#include "chip/access/ChipReadingSequence.h"
#include "chip/base/ChipLogger.h"
#include "platform/Services.h"
#include "platform/device/DeviceInfo.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/ErrorDescription.h"
#include "platform/foundation/InternetDateTime.h"
#include "platform/foundation/TaskThreads.h"
#include "platform/nfc/NFCReaderError.h"

namespace Quellora {

namespace {

using ChipError = ZUDIvevaravIrarazError;
using Model = std::shared_ptr<NFCPassportModel>;

// One readPassport call: its request, its session and its one-shot completion.
struct Read {
  // Taken from lastReadId_ under the mutex; it appears only in the log line for a dropped result.
  uint64_t id = 0;
  ReadRequest request;
  PassportReader::DisplayMessageHandler handler;
  std::shared_ptr<platform::TagReaderSession> session;
  // readPassport blocks on the future of this promise; it is settled by a model or an exception.
  std::promise<Model> completion;
};

// A custom handler overrides the text only when it returns a value; otherwise the message's own
// description is shown.
std::string textOf(const Read& read, const NFCViewDisplayMessage& message) {
  if (read.handler) {
    if (auto text = read.handler(message)) return *text;
  }
  return message.description();
}

// A console line: on standard output and, as NSLog writes it (`logged`), in the system log.
void console(const std::string& line, const std::string& logged) {
  platform::print(line);
  platform::systemLog(logged);
}
void console(const std::string& line) { console(line, line); }

// The stamp of the session's delegate lines.
std::string ts() { return "⏱ [" + platform::internetDateTime(platform::Services::current().clock()->now()) + "] "; }

const ChipLogger& log() { return ChipLogger::passportReader(); }

// Prints one "iso7816" per tag, whatever the tag is: two tags give "[iso7816, iso7816]".
std::string tagList(const std::vector<std::shared_ptr<platform::Iso7816Tag>>& tags) {
  std::string text = "[";
  for (size_t i = 0; i < tags.size(); ++i) text += i ? ", iso7816" : "iso7816";
  return text + "]";
}

// The error of a session end report for the read it ends, with its log lines.
ChipError endReportError(const std::exception_ptr& error) {
  const std::string description = platform::errorDescription(error);
  try {
    std::rethrow_exception(error);
  } catch (const platform::NFCReaderError& nfcError) {
    console("❌ NFC: Got NFCReaderError - code: " + std::to_string(static_cast<int>(nfcError.code())) +
            ", description: " + description);
    log().error("tagReaderSession:didInvalidateWithError - Got NFCReaderError - %s", {description});
    if (nfcError.code() == platform::NFCReaderError::Code::readerSessionInvalidationErrorUserCanceled) {
      console("🔵 NFC: User cancelled session");
      log().error("     - User cancelled session");
      return ChipError(ChipError::Kind::UserCanceled);
    }
    console("❌ NFC: Some other NFC error - " + description);
    log().error("     - some other error - %s", {description});
  } catch (...) {
    console("❌ NFC: Received non-NFCReaderError - " + description);
    log().error("tagReaderSession:didInvalidateWithError - Received error - %s", {description});
  }
  return ChipError(ChipError::Kind::UnexpectedError);
}

// Applies the same user-cancel test as endReportError, without logging, so a stale cancel can be
// ignored quietly.
bool isUserCancel(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const platform::NFCReaderError& nfcError) {
    return nfcError.code() == platform::NFCReaderError::Code::readerSessionInvalidationErrorUserCanceled;
  } catch (...) {
    return false;
  }
}

}  // namespace

// Shared by the reader, the reading tasks (through shared_from_this) and the sessions (through a
// weak pointer), so it can outlive a PassportReader that is being destroyed.
class PassportReader::Core : public platform::TagReaderSessionDelegate, public std::enable_shared_from_this<Core> {
 public:
  Core(std::optional<std::filesystem::path> masterListURL, std::shared_ptr<platform::TagReaderSessionProvider> sessions)
      : masterListURL_(std::move(masterListURL)), sessions_(std::move(sessions)) {}

  // Set once the core and all it owns are gone, on whichever thread let go last.
  struct Gone {
    // The destructor of PassportReader takes this future before it drops its reference, then waits
    // on it.
    std::promise<void> promise;
    ~Gone() { promise.set_value(); }
  } gone;  // first member: destroyed last

  Model readPassport(ReadRequest request, DisplayMessageHandler handler);
  void finishSessionReports() { sessions_->finishReports(); }
  void cancelScan();

  void tagReaderSessionDidBecomeActive(const std::shared_ptr<platform::TagReaderSession>&) override {
    const std::string id = sessionID();
    console(ts() + "✅ NFC: tagReaderSessionDidBecomeActive - NFC reader session is now ACTIVE and polling for tags (id: " +
            id + ")");
    log().debug("tagReaderSessionDidBecomeActive (id: %s)", {id});
  }
  void tagReaderSessionDidInvalidateWithError(const std::shared_ptr<platform::TagReaderSession>& session,
                                              std::exception_ptr error) override;
  void tagReaderSessionDidDetect(const std::shared_ptr<platform::TagReaderSession>& session,
                                 const std::vector<std::shared_ptr<platform::Iso7816Tag>>& tags) override;

  // Guards pending_, lastReadId_, the session id fields and the three settings that follow.
  std::mutex mutex;
  std::optional<std::filesystem::path> masterListURL_;
  bool passiveAuthenticationUsesOpenSSL = false;
  // Copied into each request when readPassport starts, so a later change affects only later reads.
  std::optional<int64_t> dataAmountToReadOverride;
  // The reading tasks; none outlives the reader.
  platform::TaskThreads readingTasks;

 private:
  // Takes the pending completion of `read` when it is still the pending one.
  bool claim(const std::shared_ptr<Read>& read);
  // The pending read of `session`, or null for a report of an older session.
  std::shared_ptr<Read> readOf(const std::shared_ptr<platform::TagReaderSession>& session);
  // Connects, runs the reading sequence and settles the read. Every error is turned into
  // invalidateSession, so the task never throws.
  void runReadingTask(std::shared_ptr<Read> read, std::shared_ptr<platform::Iso7816Tag> tag);
  // Delivers the model only if the read is still pending; otherwise the result is dropped.
  void finishRead(const std::shared_ptr<Read>& read, Model passport);
  // Ends the session with the message and fails the read, but only when claim succeeds.
  void invalidateSession(const std::shared_ptr<Read>& read, const NFCViewDisplayMessage& message, const ChipError& error);

  // The id of the current session for the log, "nil" when there is none.
  std::string sessionID();
  // Forgets the id when it is the one of `session`.
  void clearSessionID(const std::shared_ptr<platform::TagReaderSession>& session);

  std::shared_ptr<platform::TagReaderSessionProvider> sessions_;
  std::shared_ptr<Read> pending_;
  uint64_t lastReadId_ = 0;
  std::optional<std::string> sessionID_;
  const platform::TagReaderSession* sessionOfID_ = nullptr;  // only compared
};

std::string PassportReader::Core::sessionID() {
  std::lock_guard lock(mutex);
  return sessionID_.value_or("nil");
}

// The session pointer is compared, so a late report from an old session cannot clear the id of a
// newer one.
void PassportReader::Core::clearSessionID(const std::shared_ptr<platform::TagReaderSession>& session) {
  std::lock_guard lock(mutex);
  if (session.get() == sessionOfID_) sessionID_.reset();
}

// Throws NFCNotSupported before it creates anything when the provider reports no reading;
// otherwise it blocks until the read is settled.
Model PassportReader::Core::readPassport(ReadRequest request, DisplayMessageHandler handler) {
  console("🔵 NFC: readPassport called");
  console("🔵 NFC: Checking NFCNDEFReaderSession.readingAvailable...");
  // One answer serves both checks: the provider asks the readers each time it is called.
  if (!sessions_->readingAvailable()) {
    console("❌ NFC: NFCNDEFReaderSession.readingAvailable = FALSE - NFC NOT SUPPORTED");
    throw ChipError(ChipError::Kind::NFCNotSupported);
  }
  console("✅ NFC: NFCNDEFReaderSession.readingAvailable = TRUE");
  console("🔵 NFC: Checking NFCTagReaderSession.readingAvailable...");
  console("✅ NFC: NFCTagReaderSession.readingAvailable = TRUE");
  auto read = std::make_shared<Read>();
  read->request = std::move(request);
  read->handler = std::move(handler);
  std::future<Model> result = read->completion.get_future();
  console("🔵 NFC: Creating NFCTagReaderSession with pollingOption: [.iso14443]");
  const std::string id = platform::makeUUIDString();
  std::shared_ptr<Read> superseded;
  {
    std::lock_guard lock(mutex);
    // Read under the same lock that setter uses, so the request sees one consistent value.
    read->request.dataAmountToReadOverride = dataAmountToReadOverride;
    read->id = ++lastReadId_;
    superseded = std::exchange(pending_, read);  // the completion is in place before the session begins
    // The session is made under the lock and gets a weak pointer to the core, so its callbacks
    // cannot keep a destroyed core alive.
    read->session = sessions_->makeSession(weak_from_this());
    sessionID_ = id;
    sessionOfID_ = read->session.get();
  }
  // The replaced read is already out of pending_, so its session is ended and its caller fails
  // with UnexpectedError. Its later reports find no pending read.
  if (superseded) {
    console("⚠️ NFC: Previous continuation still pending - cancelling to avoid leak");
    superseded->session->invalidate();
    superseded->completion.set_exception(std::make_exception_ptr(ChipError(ChipError::Kind::UnexpectedError)));
  }
  console("🔵 NFC: Created NFCTagReaderSession id: " + id);
  console("🔵 NFC: Setting initial message and calling begin()");
  // The alert text and begin() come only after pending_ is set, so a detect callback always finds
  // this read.
  read->session->setAlertMessage(textOf(*read, NFCViewDisplayMessage::requestPresentPassport()));
  read->session->begin();
  console("✅ NFC: readerSession?.begin() called successfully (id: " + id + ")");
  console("🔵 NFC: Waiting for continuation to resume...");
  return result.get();
}

// Does nothing when no read is pending; otherwise the caller of readPassport fails with
// UserCanceled.
void PassportReader::Core::cancelScan() {
  console("🔵 NFC: cancelScan() called - invalidating session and cleaning up");
  std::shared_ptr<Read> read;
  {
    std::lock_guard lock(mutex);
    read = std::exchange(pending_, nullptr);
  }
  if (!read) return;
  clearSessionID(read->session);  // before the session's end report can come
  read->session->invalidate("Scan cancelled");
  console("🔵 NFC: Resuming continuation with cancellation error (id: " + sessionID() + ")");
  read->completion.set_exception(std::make_exception_ptr(ChipError(ChipError::Kind::UserCanceled)));
}

// Compare and reset happen under one lock, so among racing settle paths only one sees true.
bool PassportReader::Core::claim(const std::shared_ptr<Read>& read) {
  std::lock_guard lock(mutex);
  if (pending_ != read) return false;
  pending_.reset();
  return true;
}

// Matches by session pointer; a report from a superseded or finished session gets null.
std::shared_ptr<Read> PassportReader::Core::readOf(const std::shared_ptr<platform::TagReaderSession>& session) {
  std::lock_guard lock(mutex);
  return pending_ && pending_->session == session ? pending_ : nullptr;
}

// A report of a session whose read already ended (the reader ended it, or a newer read
// began) fails nothing; one that carries the user-cancel code is the expected end.
void PassportReader::Core::tagReaderSessionDidInvalidateWithError(
    const std::shared_ptr<platform::TagReaderSession>& session, std::exception_ptr error) {
  const std::string description = platform::errorDescription(error);
  const std::string id = sessionID();
  console(ts() + "❌ NFC: tagReaderSession:didInvalidateWithError - " + description + " (id: " + id + ")");
  log().debug("tagReaderSession:didInvalidateWithError - %s (id: %s)", {description, id});
  clearSessionID(session);
  auto read = readOf(session);
  // A user cancel with a read still pending is not ignored here; endReportError turns it into
  // UserCanceled for that read.
  if (!read && isUserCancel(error)) {
    console("🔵 NFC: User canceled session (expected)");
    return;
  }
  ChipError chosen = endReportError(error);
  // claim is needed again, because a task or cancelScan may have settled the read after readOf
  // returned it.
  if (read && claim(read)) read->completion.set_exception(std::make_exception_ptr(chosen));
}

// Acts only for the pending read's session. More than one tag gives MoreThanOneTagFound, and an
// empty list or a null tag gives TagNotValid. Exactly one tag starts a reading task.
void PassportReader::Core::tagReaderSessionDidDetect(const std::shared_ptr<platform::TagReaderSession>& session,
                                                     const std::vector<std::shared_ptr<platform::Iso7816Tag>>& tags) {
  const std::string id = sessionID();
  const std::string found = "✅ NFC: tagReaderSession:didDetect - found " + std::to_string(tags.size()) + " tag(s)";
  console(ts() + found + " (session id: " + id + ")", ts() + found + " (id: " + id + ")");
  log().debug("tagReaderSession:didDetect - found %s (id: %s)", {tagList(tags), id});
  auto read = readOf(session);
  if (!read) return;
  if (tags.size() > 1) {
    console("❌ NFC: More than 1 tag detected! - " + tagList(tags), "❌ NFC: More than 1 tag detected!");
    log().debug("tagReaderSession:more than 1 tag detected! - %s", {tagList(tags)});
    ChipError error(ChipError::Kind::MoreThanOneTagFound);
    invalidateSession(read, NFCViewDisplayMessage::error(error), error);
    return;
  }
  if (tags.empty() || !tags.front()) {
    console("❌ NFC: Invalid tag type detected! Expected ISO7816");
    log().debug("tagReaderSession:invalid tag detected!!!");
    ChipError error(ChipError::Kind::TagNotValid);
    invalidateSession(read, NFCViewDisplayMessage::error(error), error);
    return;
  }
  console("✅ NFC: Tag type is ISO7816 (correct for passport)");
  console("🔵 NFC: Starting Task to connect to tag and read passport...");
  // The task holds a shared pointer to the core, so the core lives until the task returns, even if
  // the reader is being destroyed.
  readingTasks.start([self = shared_from_this(), read, tag = tags.front()] { self->runReadingTask(read, tag); });
}

void PassportReader::Core::runReadingTask(std::shared_ptr<Read> read, std::shared_ptr<platform::Iso7816Tag> tag) {
  // Each progress message replaces the session's alert text, passed through the custom handler.
  auto show = [read](const NFCViewDisplayMessage& message) { read->session->setAlertMessage(textOf(*read, message)); };
  try {
    console("🔵 NFC: Attempting to connect to tag...");
    read->session->connect(tag);
    console("✅ NFC: Connected to tag - starting authentication");
    log().debug("tagReaderSession:connected to tag - starting authentication");
    show(NFCViewDisplayMessage::authenticatingWithPassport(0));
    // A new TagReader wraps the connected tag, and the sequence reads it as the request describes.
    ChipReadingSequence sequence(read->request, std::make_shared<TagReader>(tag), show);
    console("🔵 NFC: Starting to read passport data groups...");
    Model passport = sequence.run();
    show(NFCViewDisplayMessage::successfulRead());
    finishRead(read, std::move(passport));
  } catch (const ChipError& error) {
    console(std::string("❌ NFC: ZUDIvevaravIrarazError caught - ") + error.value());
    invalidateSession(read, NFCViewDisplayMessage::error(error), error);
  } catch (...) {
    const std::string description = platform::errorDescription(std::current_exception());
    console("❌ NFC: Failed to connect to tag or read data - " + description);
    log().debug("tagReaderSession:failed to connect to tag - %s", {description});
    // Any non-ChipError shows the ConnectionError message to the user, but the caller receives
    // ChipError::Unknown, which wraps the original exception.
    invalidateSession(read, NFCViewDisplayMessage::error(ChipError(ChipError::Kind::ConnectionError)),
                      ChipError::Unknown(std::current_exception()));
  }
}

void PassportReader::Core::finishRead(const std::shared_ptr<Read>& read, Model passport) {
  if (!claim(read)) {
    console("🔵 NFC: Read " + std::to_string(read->id) + " already ended - result dropped");
    return;
  }
  // The session id is cleared before invalidate, so the end report of this session logs "nil" and
  // fails nothing.
  clearSessionID(read->session);  // before the session's end report can come
  read->session->invalidate();
  std::optional<std::filesystem::path> masterList;
  bool useOpenSSL = false;
  {
    // The master list and the OpenSSL flag are copied under the lock, so verifyPassport runs
    // without the mutex and setters are never blocked during verification.
    std::lock_guard lock(mutex);
    masterList = masterListURL_;
    useOpenSSL = passiveAuthenticationUsesOpenSSL;
  }
  // Verification runs before the model is delivered, so the caller receives a model that already
  // carries its verification results.
  passport->verifyPassport(masterList, useOpenSSL);
  console("✅ NFC: Successfully read passport data!");
  read->completion.set_value(std::move(passport));
}

void PassportReader::Core::invalidateSession(const std::shared_ptr<Read>& read, const NFCViewDisplayMessage& message,
                                             const ChipError& error) {
  if (!claim(read)) return;  // ended already by the user, the platform or a newer read
  read->session->invalidate(textOf(*read, message));
  read->completion.set_exception(std::make_exception_ptr(error));
}

PassportReader::PassportReader(std::optional<std::filesystem::path> masterListURL,
                               std::shared_ptr<platform::TagReaderSessionProvider> sessions)
    : core_(std::make_shared<Core>(std::move(masterListURL), std::move(sessions))) {}

// Order matters: cancel the pending read, join the tasks, drain the session reports, and only then
// drop the core.
PassportReader::~PassportReader() {
  core_->cancelScan();
  // Checked before joinAll, while the reader still knows whether it runs on one of its own reading
  // tasks.
  const bool fromReadingTask = core_->readingTasks.runsOnCurrentThread();
  core_->readingTasks.joinAll();
  core_->finishSessionReports();
  // Nothing of the core may outlive the reader, whoever holds it last.
  std::future<void> gone = core_->gone.promise.get_future();
  core_.reset();
  // Does not wait on a reading task: that task still holds the core until it returns, so the core
  // cannot be gone until after the wait would have to end.
  if (!fromReadingTask) gone.wait();
}

bool PassportReader::passiveAuthenticationUsesOpenSSL() const {
  std::lock_guard lock(core_->mutex);
  return core_->passiveAuthenticationUsesOpenSSL;
}

void PassportReader::setPassiveAuthenticationUsesOpenSSL(bool value) {
  std::lock_guard lock(core_->mutex);
  core_->passiveAuthenticationUsesOpenSSL = value;
}

// finishRead copies this setting when a read succeeds, so the change applies to every read that
// finishes after it.
void PassportReader::setMasterListURL(std::optional<std::filesystem::path> masterListURL) {
  std::lock_guard lock(core_->mutex);
  core_->masterListURL_ = std::move(masterListURL);
}

// readPassport copies this into each new request, so a read already running keeps the old amount.
void PassportReader::overrideNFCDataAmountToRead(int64_t amount) {
  std::lock_guard lock(core_->mutex);
  core_->dataAmountToReadOverride = amount;
}

std::shared_ptr<NFCPassportModel> PassportReader::readPassport(const std::string& mrzKey,
                                                               const std::vector<DataGroupId>& tags,
                                                               bool skipSecureElements, bool skipCA, bool skipPACE,
                                                               bool useExtendedMode,
                                                               DisplayMessageHandler customDisplayMessage) {
  ReadRequest request;
  request.mrzKey = mrzKey;
  request.dataGroupsToRead = tags;
  // An empty list means read everything: the request starts with only COM and SOD and sets
  // readAllDatagroups. For example, {} gives {COM, SOD} with the flag true, while {DG1} gives
  // {DG1} with the flag false.
  request.readAllDatagroups = tags.empty();
  if (request.readAllDatagroups) request.dataGroupsToRead = {DataGroupId::COM, DataGroupId::SOD};
  request.skipSecureElements = skipSecureElements;
  request.skipCA = skipCA;
  request.skipPACE = skipPACE;
  request.useExtendedMode = useExtendedMode;
  return core_->readPassport(std::move(request), std::move(customDisplayMessage));
}

void PassportReader::cancelScan() { core_->cancelScan(); }

}  // namespace Quellora
