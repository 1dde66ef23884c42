#include "chip/access/PassportReader.h"

#include <future>
#include <mutex>

#include "chip/access/ChipReadingSequence.h"
#include "chip/base/ChipLogger.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/ErrorDescription.h"
#include "platform/foundation/TaskThreads.h"
#include "platform/nfc/NFCReaderError.h"

namespace Quellora {

namespace {

using ChipError = ZUDIvevaravIrarazError;
using Model = std::shared_ptr<NFCPassportModel>;

// One readPassport call: its request, its session and its one-shot completion.
struct Read {
  uint64_t id = 0;
  ReadRequest request;
  PassportReader::DisplayMessageHandler handler;
  std::shared_ptr<platform::TagReaderSession> session;
  std::promise<Model> completion;
};

std::string textOf(const Read& read, const NFCViewDisplayMessage& message) {
  if (read.handler) {
    if (auto text = read.handler(message)) return *text;
  }
  return message.description();
}

ChipError endReportError(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const platform::NFCReaderError& nfcError) {
    platform::print("❌ NFC: Got NFCReaderError - code: " + std::to_string(static_cast<int>(nfcError.code())) +
                    ", description: " + nfcError.what());
    if (nfcError.code() == platform::NFCReaderError::Code::readerSessionInvalidationErrorUserCanceled) {
      return ChipError(ChipError::Kind::UserCanceled);
    }
  } catch (const std::exception& other) {
    platform::print(std::string("❌ NFC: Received non-NFCReaderError - ") + other.what());
  }
  return ChipError(ChipError::Kind::UnexpectedError);
}

}  // namespace

class PassportReader::Core : public platform::TagReaderSessionDelegate, public std::enable_shared_from_this<Core> {
 public:
  Core(std::optional<std::filesystem::path> masterListURL, std::shared_ptr<platform::TagReaderSessionProvider> sessions)
      : masterListURL_(std::move(masterListURL)), sessions_(std::move(sessions)) {}

  // Set once the core and all it owns are gone, on whichever thread let go last.
  struct Gone {
    std::promise<void> promise;
    ~Gone() { promise.set_value(); }
  } gone;  // first member: destroyed last

  Model readPassport(ReadRequest request, DisplayMessageHandler handler);
  void finishSessionReports() { sessions_->finishReports(); }
  void cancelScan();

  void tagReaderSessionDidBecomeActive(const std::shared_ptr<platform::TagReaderSession>&) override {
    platform::print("✅ NFC: tagReaderSessionDidBecomeActive - NFC reader session is now ACTIVE and polling for tags");
  }
  void tagReaderSessionDidInvalidateWithError(const std::shared_ptr<platform::TagReaderSession>& session,
                                              std::exception_ptr error) override;
  void tagReaderSessionDidDetect(const std::shared_ptr<platform::TagReaderSession>& session,
                                 const std::vector<std::shared_ptr<platform::Iso7816Tag>>& tags) override;

  std::mutex mutex;
  std::optional<std::filesystem::path> masterListURL_;
  bool passiveAuthenticationUsesOpenSSL = false;
  std::optional<int64_t> dataAmountToReadOverride;
  // The reading tasks; none outlives the reader.
  platform::TaskThreads readingTasks;

 private:
  // Takes the pending completion of `read` when it is still the pending one.
  bool claim(const std::shared_ptr<Read>& read);
  // The pending read of `session`, or null for a report of an older session.
  std::shared_ptr<Read> readOf(const std::shared_ptr<platform::TagReaderSession>& session);
  void runReadingTask(std::shared_ptr<Read> read, std::shared_ptr<platform::Iso7816Tag> tag);
  void finishRead(const std::shared_ptr<Read>& read, Model passport);
  void invalidateSession(const std::shared_ptr<Read>& read, const NFCViewDisplayMessage& message, const ChipError& error);

  std::shared_ptr<platform::TagReaderSessionProvider> sessions_;
  std::shared_ptr<Read> pending_;
  uint64_t lastReadId_ = 0;
};

Model PassportReader::Core::readPassport(ReadRequest request, DisplayMessageHandler handler) {
  platform::print("🔵 NFC: readPassport called");
  if (!sessions_->readingAvailable()) {
    platform::print("❌ NFC: NFCTagReaderSession.readingAvailable = FALSE");
    throw ChipError(ChipError::Kind::NFCNotSupported);
  }
  auto read = std::make_shared<Read>();
  read->request = std::move(request);
  read->handler = std::move(handler);
  std::future<Model> result = read->completion.get_future();
  std::shared_ptr<Read> superseded;
  {
    std::lock_guard lock(mutex);
    read->request.dataAmountToReadOverride = dataAmountToReadOverride;
    read->id = ++lastReadId_;
    superseded = std::exchange(pending_, read);  // the completion is in place before the session begins
    read->session = sessions_->makeSession(weak_from_this());
  }
  if (superseded) {
    platform::print("⚠️ NFC: Previous continuation still pending - cancelling to avoid leak");
    superseded->session->invalidate();
    superseded->completion.set_exception(std::make_exception_ptr(ChipError(ChipError::Kind::UnexpectedError)));
  }
  platform::print("🔵 NFC: Created NFCTagReaderSession for read " + std::to_string(read->id));
  read->session->setAlertMessage(textOf(*read, NFCViewDisplayMessage::requestPresentPassport()));
  read->session->begin();
  platform::print("🔵 NFC: Waiting for continuation to resume...");
  return result.get();
}

void PassportReader::Core::cancelScan() {
  platform::print("🔵 NFC: cancelScan() called - invalidating session and cleaning up");
  std::shared_ptr<Read> read;
  {
    std::lock_guard lock(mutex);
    read = std::exchange(pending_, nullptr);
  }
  if (!read) return;
  read->session->invalidate("Scan cancelled");
  platform::print("🔵 NFC: Resuming continuation with cancellation error (read " + std::to_string(read->id) + ")");
  read->completion.set_exception(std::make_exception_ptr(ChipError(ChipError::Kind::UserCanceled)));
}

bool PassportReader::Core::claim(const std::shared_ptr<Read>& read) {
  std::lock_guard lock(mutex);
  if (pending_ != read) return false;
  pending_.reset();
  return true;
}

std::shared_ptr<Read> PassportReader::Core::readOf(const std::shared_ptr<platform::TagReaderSession>& session) {
  std::lock_guard lock(mutex);
  return pending_ && pending_->session == session ? pending_ : nullptr;
}

void PassportReader::Core::tagReaderSessionDidInvalidateWithError(
    const std::shared_ptr<platform::TagReaderSession>& session, std::exception_ptr error) {
  auto read = readOf(session);
  if (!read) {
    platform::print("🔵 NFC: End report of an ended read - ignored");
    return;
  }
  ChipError chosen = endReportError(error);
  if (claim(read)) read->completion.set_exception(std::make_exception_ptr(chosen));
}

void PassportReader::Core::tagReaderSessionDidDetect(const std::shared_ptr<platform::TagReaderSession>& session,
                                                     const std::vector<std::shared_ptr<platform::Iso7816Tag>>& tags) {
  platform::print("✅ NFC: tagReaderSession:didDetect - found " + std::to_string(tags.size()) + " tag(s)");
  auto read = readOf(session);
  if (!read) return;
  if (tags.size() > 1) {
    platform::print("❌ NFC: More than 1 tag detected!");
    ChipError error(ChipError::Kind::MoreThanOneTagFound);
    invalidateSession(read, NFCViewDisplayMessage::error(error), error);
    return;
  }
  if (tags.empty() || !tags.front()) {
    platform::print("❌ NFC: Invalid tag type detected! Expected ISO7816");
    ChipError error(ChipError::Kind::TagNotValid);
    invalidateSession(read, NFCViewDisplayMessage::error(error), error);
    return;
  }
  platform::print("🔵 NFC: Starting Task to connect to tag and read passport...");
  readingTasks.start([self = shared_from_this(), read, tag = tags.front()] { self->runReadingTask(read, tag); });
}

void PassportReader::Core::runReadingTask(std::shared_ptr<Read> read, std::shared_ptr<platform::Iso7816Tag> tag) {
  auto show = [read](const NFCViewDisplayMessage& message) { read->session->setAlertMessage(textOf(*read, message)); };
  try {
    platform::print("🔵 NFC: Attempting to connect to tag...");
    read->session->connect(tag);
    platform::print("✅ NFC: Connected to tag - starting authentication");
    show(NFCViewDisplayMessage::authenticatingWithPassport(0));
    ChipReadingSequence sequence(read->request, std::make_shared<TagReader>(tag), show);
    platform::print("🔵 NFC: Starting to read passport data groups...");
    Model passport = sequence.run();
    show(NFCViewDisplayMessage::successfulRead());
    finishRead(read, std::move(passport));
  } catch (const ChipError& error) {
    platform::print(std::string("❌ NFC: ZUDIvevaravIrarazError caught - ") + error.value());
    invalidateSession(read, NFCViewDisplayMessage::error(error), error);
  } catch (...) {
    platform::print("❌ NFC: Failed to connect to tag or read data - " + platform::errorDescription(std::current_exception()));
    invalidateSession(read, NFCViewDisplayMessage::error(ChipError(ChipError::Kind::ConnectionError)),
                      ChipError::Unknown(std::current_exception()));
  }
}

void PassportReader::Core::finishRead(const std::shared_ptr<Read>& read, Model passport) {
  if (!claim(read)) {
    platform::print("🔵 NFC: Read " + std::to_string(read->id) + " already ended - result dropped");
    return;
  }
  read->session->invalidate();
  std::optional<std::filesystem::path> masterList;
  bool useOpenSSL = false;
  {
    std::lock_guard lock(mutex);
    masterList = masterListURL_;
    useOpenSSL = passiveAuthenticationUsesOpenSSL;
  }
  passport->verifyPassport(masterList, useOpenSSL);
  platform::print("✅ NFC: Successfully read passport data!");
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

PassportReader::~PassportReader() {
  core_->cancelScan();
  const bool fromReadingTask = core_->readingTasks.runsOnCurrentThread();
  core_->readingTasks.joinAll();
  core_->finishSessionReports();
  // Nothing of the core may outlive the reader, whoever holds it last.
  std::future<void> gone = core_->gone.promise.get_future();
  core_.reset();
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

void PassportReader::setMasterListURL(std::optional<std::filesystem::path> masterListURL) {
  std::lock_guard lock(core_->mutex);
  core_->masterListURL_ = std::move(masterListURL);
}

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
