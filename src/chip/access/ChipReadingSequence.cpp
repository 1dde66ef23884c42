/*
 * Drives one chip read from access control to active authentication and reports progress through
 * the show callback. run tries PACE and falls back to BAC; readDataGroups then reads COM, DG14
 * with chip authentication, and the other listed groups. Each read gets two attempts, and
 * recoverFrom and restartSession repair the session between them. restartSession never lets a new
 * session keep chip authentication that has not been proven. chipAuthSession_ remembers the secure
 * messaging that chip authentication installed, and lastSkipError_ keeps the last refusal so an
 * empty read can report it.
 */
#include "chip/access/ChipReadingSequence.h"

#include <algorithm>

#include "chip/access/ChipAuthenticationHandler.h"
#include "chip/access/PACEHandler.h"
#include "chip/base/ChipLogger.h"
#include "chip/crypto/ByteUtils.h"
#include "chip/lds/COM.h"
#include "chip/lds/CardAccess.h"
#include "chip/lds/DataGroup14.h"
#include "chip/lds/DataGroupParser.h"
#include "platform/nfc/NFCReaderError.h"

namespace Quellora {

namespace {

using Status = PassportAuthenticationStatus;

uint16_t statusWordOf(const ZUDIvevaravIrarazError& error) {
  // Only response errors carry a status word; every other error maps to 0, which matches none of
  // the codes tested here.
  if (error.kind() != ZUDIvevaravIrarazError::Kind::ResponseError) return 0;
  // sw1 forms the high byte: 0x69 and 0x82 give 0x6982.
  return static_cast<uint16_t>((error.sw1() << 8) | error.sw2());
}

// 69 82 (security status not satisfied) or 6A 82 (file not found).
bool isRefusal(const ZUDIvevaravIrarazError& error) {
  const uint16_t sw = statusWordOf(error);
  return sw == 0x6982 || sw == 0x6A82;
}

// An answer that got lost on the way: the tag is still there, the secure channel is not.
bool isLostAnswer(const platform::NFCReaderError& error) {
  return error.code() == platform::NFCReaderError::Code::readerTransceiveErrorTagResponseError;
}

}  // namespace

// wantsDG1_ reads request_ after it was moved in. This works because request_ is declared before
// wantsDG1_, and declaration order, not list order, decides initialization.
ChipReadingSequence::ChipReadingSequence(ReadRequest request, std::shared_ptr<TagReader> tagReader, Show show)
    : request_(std::move(request)),
      tagReader_(std::move(tagReader)),
      show_(std::move(show)),
      passport_(std::make_shared<NFCPassportModel>()),
      wantsDG1_(request_.readAllDatagroups || std::find(request_.dataGroupsToRead.begin(), request_.dataGroupsToRead.end(),
                                                        DataGroupId::DG1) != request_.dataGroupsToRead.end()) {
  if (request_.dataAmountToReadOverride) tagReader_->overrideDataAmountToRead(*request_.dataAmountToReadOverride);
  // The lambda captures this, so progress reports from the reader land in onProgress of this
  // sequence.
  tagReader_->setProgress([this](int percent) { onProgress(percent); });
}

std::shared_ptr<NFCPassportModel> ChipReadingSequence::run() {
  if (!request_.skipPACE) tryPACE();
  // A skipped PACE never sets success, so BAC runs whenever PACE was skipped or failed.
  if (passport_->PACEStatus() != Status::success) {
    // BAC runs inside the eMRTD application, also when PACE was never tried.
    if (request_.skipPACE) tagReader_->selectPassportApplication();
    doBACAuthentication();
  }
  readDataGroups();
  doActiveAuthenticationIfNeccessary();
  return passport_;
}

void ChipReadingSequence::tryPACE() {
  try {
    // Any failure from here on is caught and ends in BAC. This includes a chip with no PACE info
    // in CardAccess, where PACEHandler throws.
    Bytes data = tagReader_->readCardAccess();
    ChipLogger::passportReader().debug("Read CardAccess - data %s", {hexArgument(data)});
    auto cardAccess = std::make_shared<CardAccess>(data);
    passport_->setCardAccess(cardAccess);
    ChipLogger::passportReader().info("Starting Password Authenticated Connection Establishment (PACE)");
    PACEHandler(*cardAccess, tagReader_).doPACE(request_.mrzKey);
    passport_->setPACEStatus(Status::success);
    ChipLogger::passportReader().debug("PACE Succeeded");
  } catch (const std::exception&) {
    passport_->setPACEStatus(Status::failed);
    ChipLogger::passportReader().error("PACE Failed - falling back to BAC");
  }
  // This runs after success and failure alike, so reading continues in the eMRTD application; an
  // error here is not caught.
  tagReader_->selectPassportApplication();
}

void ChipReadingSequence::doBACAuthentication() {
  // Cleared so that progress during authentication shows the authenticating text, not a stale
  // group.
  currentlyReadingDataGroup_.reset();
  ChipLogger::passportReader().info("Starting Basic Access Control (BAC)");
  // Marked failed first, so a throw from the handler leaves the status failed.
  passport_->setBACStatus(Status::failed);
  // A fresh handler is made for every BAC run, including reruns from restartSession.
  bacHandler_ = std::make_unique<BACHandler>(tagReader_);
  bacHandler_->performBACAndGetSessionKeys(request_.mrzKey);
  ChipLogger::passportReader().info("Basic Access Control (BAC) - SUCCESS!");
  passport_->setBACStatus(Status::success);
}

void ChipReadingSequence::readDataGroups() {
  show_(NFCViewDisplayMessage::readingDataGroupProgress(DataGroupId::COM, 0));
  // COM goes through readDataGroup, not the optional path, so a COM that cannot be read ends the
  // whole read.
  auto com = readDataGroup(DataGroupId::COM);
  std::vector<DataGroupId> toRead;
  // If the parsed group is not a COM, toRead stays empty, nothing else is read, and
  // ensureHolderDataRead then throws.
  if (dynamic_cast<const COM*>(com.get())) {
    toRead = dataGroupsListedIn(*com);
    passport_->addDataGroup(DataGroupId::COM, com);
  }
  // DG14 is taken out of the list and read ahead of the others, so a working chip authentication
  // covers every later read. With skipCA it is not read at all.
  if (std::find(toRead.begin(), toRead.end(), DataGroupId::DG14) != toRead.end()) {
    std::erase(toRead, DataGroupId::DG14);
    if (!request_.skipCA) readChipAuthenticationGroup();
  }
  if (request_.skipSecureElements) {
    std::erase(toRead, DataGroupId::DG3);
    std::erase(toRead, DataGroupId::DG4);
  }
  // This filter uses the request, so SOD, which dataGroupsListedIn always adds, stays only when
  // requested or when all groups are read.
  if (!request_.readAllDatagroups) {
    const auto& wanted = request_.dataGroupsToRead;
    std::erase_if(toRead, [&](DataGroupId id) { return std::find(wanted.begin(), wanted.end(), id) == wanted.end(); });
  }
  for (DataGroupId id : toRead) {
    show_(NFCViewDisplayMessage::readingDataGroupProgress(id, 0));
    if (auto group = readOptionalDataGroup(id)) passport_->addDataGroup(id, group);
  }
  // After all reads, a chip authentication that no read has confirmed gets one protected exchange,
  // and its success is recorded if that exchange verified.
  proveChipAuthentication();
  recordChipAuthenticationProof();
  ensureHolderDataRead();
}

void ChipReadingSequence::ensureHolderDataRead() const {
  const auto& read = passport_->dataGroupsRead();
  // A read holding only COM and SOD fails; one holding DG2 passes, unless DG1 was requested and is
  // missing.
  const bool anyGroup = std::any_of(read.begin(), read.end(), [](const auto& entry) {
    return entry.first != DataGroupId::COM && entry.first != DataGroupId::SOD;
  });
  if (anyGroup && (!wantsDG1_ || read.count(DataGroupId::DG1) == 1)) return;
  ChipLogger::passportReader().error("No data group of the holder read");
  // The stored refusal explains an empty result better than a generic error, so it is rethrown
  // when present.
  if (lastSkipError_) std::rethrow_exception(lastSkipError_);
  throw ZUDIvevaravIrarazError(ZUDIvevaravIrarazError::Kind::UnexpectedError);
}

std::vector<DataGroupId> ChipReadingSequence::dataGroupsListedIn(const DataGroup& com) const {
  // SOD is always listed first, even when COM does not name it.
  std::vector<DataGroupId> list{DataGroupId::SOD};
  // The static_cast relies on the caller having checked the type with dynamic_cast.
  for (const auto& name : static_cast<const COM&>(com).dataGroupsPresent()) {
    // COM's own list names EF.SOD "SecurityData" and itself "Common".
    DataGroupId id = name == "SecurityData" ? DataGroupId::SOD : getIDFromName(name);
    if (id == DataGroupId::COM || id == DataGroupId::Unknown) continue;
    // Each id is kept once, in first-seen order; for example, SecurityData adds nothing after the
    // seeded SOD.
    if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
  }
  return list;
}

void ChipReadingSequence::readChipAuthenticationGroup() {
  auto group = readOptionalDataGroup(DataGroupId::DG14);
  // A DG14 that is refused, missing or not parsed as DataGroup14 leaves chip authentication
  // undone, with no status change.
  if (!dynamic_cast<const DataGroup14*>(group.get())) return;
  passport_->addDataGroup(DataGroupId::DG14, group);
  dg14_ = group;
  doChipAuthentication();
}

void ChipReadingSequence::doChipAuthentication() {
  // dg14_ is set only after the DataGroup14 type check, so this cast holds.
  ChipAuthenticationHandler handler(static_cast<const DataGroup14&>(*dg14_), tagReader_);
  // A DG14 without public keys leaves the status untouched and the BAC session in place.
  if (!handler.isChipAuthenticationSupported()) return;
  try {
    handler.doChipAuthentication();
    // Success only once an answer under the new keys has verified.
    chipAuthSession_ = tagReader_->secureMessaging();
    passport_->setChipAuthenticationStatus(Status::notDone);
  } catch (const std::exception&) {
    // Any exception, including NotYetSupported and ChipAuthenticationFailed, ends here in a fresh
    // BAC session, since a partial run may have changed the reader's session.
    failChipAuthentication();
  }
}

void ChipReadingSequence::failChipAuthentication() {
  ChipLogger::passportReader().info("Chip Authentication failed - re-establishing BAC");
  // Cleared before BAC, so chipAuthenticationProven stays false for the new session.
  chipAuthSession_.reset();
  passport_->setChipAuthenticationStatus(Status::failed);
  doBACAuthentication();
}

bool ChipReadingSequence::chipAuthenticationProven() const {
  // All three must hold: a CA session was kept, the reader still uses that very object (pointer
  // equality, not equal keys), and the reader reports a verified answer.
  return chipAuthSession_ && tagReader_->secureMessaging() == chipAuthSession_ && tagReader_->secureMessagingProven();
}

void ChipReadingSequence::recordChipAuthenticationProof() {
  if (chipAuthenticationProven()) passport_->setChipAuthenticationStatus(Status::success);
}

void ChipReadingSequence::restartSession() {
  // Without chip authentication, a restart is plain BAC.
  if (!chipAuthSession_) {
    doBACAuthentication();
    return;
  }
  // The new session must not inherit chip authentication: a chip that never
  // answered under its keys fails it, a proven one runs it again.
  const bool proven = chipAuthenticationProven();
  chipAuthSession_.reset();
  if (!proven) {
    failChipAuthentication();
    return;
  }
  // Reset before rerunning, so a rerun that fails ends as failed, and one that works must prove
  // itself again.
  passport_->setChipAuthenticationStatus(Status::notDone);
  doBACAuthentication();
  doChipAuthentication();
}

void ChipReadingSequence::proveChipAuthentication() {
  // Nothing is done without a CA session, or when a read has already proved it.
  if (!chipAuthSession_ || chipAuthenticationProven()) return;
  try {
    // Selecting the application is the protected exchange; recordChipAuthenticationProof checks
    // its outcome afterwards.
    tagReader_->selectPassportApplication();
  } catch (const ZUDIvevaravIrarazError&) {
    failChipAuthentication();
  }
}

std::shared_ptr<DataGroup> ChipReadingSequence::readOptionalDataGroup(DataGroupId dgId) {
  try {
    return readDataGroup(dgId);
  } catch (const ZUDIvevaravIrarazError& error) {
    // Only 6982 and 6A82 are skipped; every other error ends the read.
    if (!isRefusal(error)) throw;
    ChipLogger::passportReader().error("Skipping %s - %s", {getName(dgId), error.value()});
    // Kept so that ensureHolderDataRead can rethrow it when nothing else was read.
    lastSkipError_ = std::current_exception();
    return nullptr;
  }
}

std::shared_ptr<DataGroup> ChipReadingSequence::readDataGroup(DataGroupId dgId) {
  // Set before the read, so the reader's progress callbacks name this group.
  currentlyReadingDataGroup_ = dgId;
  ChipLogger::passportReader().info("Reading tag - %s", {getName(dgId)});
  show_(NFCViewDisplayMessage::readingDataGroupProgress(dgId, 0));
  std::exception_ptr lastError;
  // Two attempts in all. A refused group costs two reads and two session restarts before
  // readOptionalDataGroup skips it.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      Bytes data = tagReader_->readDataGroup(dgId);
      // Each successful read may be the first verified answer under the chip-authentication keys,
      // so the proof is checked here.
      recordChipAuthenticationProof();
      return DataGroupParser().parseDG(data);
    } catch (const ZUDIvevaravIrarazError& error) {
      ChipLogger::passportReader().error("TagError reading tag - %s", {error.value()});
      ChipLogger::passportReader().error("ERROR - %s", {error.value()});
      lastError = std::current_exception();
      // When recoverFrom returns true, it has already prepared the session for the second attempt.
      if (!recoverFrom(error, dgId)) throw;
    } catch (const platform::NFCReaderError& error) {
      // Only a lost answer is retried, after a session restart; other reader errors propagate.
      if (!isLostAnswer(error)) throw;
      ChipLogger::passportReader().error("Answer lost reading tag - %s", {getName(dgId)});
      lastError = std::current_exception();
      restartSession();
    }
  }
  // This is reached only when the second attempt also failed in a recoverable way; the last error
  // is rethrown.
  std::rethrow_exception(lastError);
}

bool ChipReadingSequence::recoverFrom(const ZUDIvevaravIrarazError& error, DataGroupId dgId) {
  const uint16_t sw = statusWordOf(error);
  const uint8_t sw1 = static_cast<uint8_t>(sw >> 8);
  if (sw == 0x6E00) return false;  // class not supported
  if (isRefusal(error)) {
    // The group is dropped from the request. wantsDG1_ was fixed at construction, so dropping DG1
    // here does not lift the DG1 requirement.
    std::erase(request_.dataGroupsToRead, dgId);
    restartSession();
  } else if (sw == 0x6988) {  // SM data objects incorrect
    restartSession();
  } else if (sw == 0x6700 || sw1 == 0x6C || sw == 0x6282) {  // wrong length, end of file
    // The reader is told to ask for less data per read before the retry.
    tagReader_->reduceDataReadingAmount();
    restartSession();
  }
  // Any other status, including the 0 of non-response errors, is retried on the same session
  // without a restart.
  return true;
}

void ChipReadingSequence::doActiveAuthenticationIfNeccessary() {
  if (!passport_->activeAuthenticationSupported()) return;
  show_(NFCViewDisplayMessage::activeAuthentication());
  ChipLogger::passportReader().info("Performing Active Authentication");
  // An 8-byte random challenge; the same bytes go to the model to verify the chip's answer.
  Bytes challenge = generateRandomUInt8Array(8);
  ChipLogger::passportReader().debug("Generated Active Authentication challange - %s", {hexArgument(challenge)});
  ResponseAPDU response = tagReader_->doInternalAuthentication(challenge, request_.useExtendedMode);
  passport_->verifyActiveAuthentication(challenge, response.data);
}

void ChipReadingSequence::onProgress(int percent) {
  // Outside a group read, progress counts as authentication.
  show_(currentlyReadingDataGroup_ ? NFCViewDisplayMessage::readingDataGroupProgress(*currentlyReadingDataGroup_, percent)
                                   : NFCViewDisplayMessage::authenticatingWithPassport(percent));
}

}  // namespace Quellora
