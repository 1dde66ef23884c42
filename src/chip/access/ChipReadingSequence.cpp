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

bool isRefusal(const std::string& text) {
  return text == "Security status not satisfied" || text == "File not found";
}

// An answer that got lost on the way: the tag is still there, the secure channel is not.
bool isLostAnswer(const platform::NFCReaderError& error) {
  return error.code() == platform::NFCReaderError::Code::readerTransceiveErrorTagResponseError;
}

}  // namespace

ChipReadingSequence::ChipReadingSequence(ReadRequest request, std::shared_ptr<TagReader> tagReader, Show show)
    : request_(std::move(request)),
      tagReader_(std::move(tagReader)),
      show_(std::move(show)),
      passport_(std::make_shared<NFCPassportModel>()) {
  if (request_.dataAmountToReadOverride) tagReader_->overrideDataAmountToRead(*request_.dataAmountToReadOverride);
  tagReader_->setProgress([this](int percent) { onProgress(percent); });
}

std::shared_ptr<NFCPassportModel> ChipReadingSequence::run() {
  if (!request_.skipPACE) tryPACE();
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
  tagReader_->selectPassportApplication();
}

void ChipReadingSequence::doBACAuthentication() {
  currentlyReadingDataGroup_.reset();
  ChipLogger::passportReader().info("Starting Basic Access Control (BAC)");
  passport_->setBACStatus(Status::failed);
  bacHandler_ = std::make_unique<BACHandler>(tagReader_);
  bacHandler_->performBACAndGetSessionKeys(request_.mrzKey);
  ChipLogger::passportReader().info("Basic Access Control (BAC) - SUCCESS!");
  passport_->setBACStatus(Status::success);
}

void ChipReadingSequence::readDataGroups() {
  show_(NFCViewDisplayMessage::readingDataGroupProgress(DataGroupId::COM, 0));
  auto com = readDataGroup(DataGroupId::COM);
  std::vector<DataGroupId> toRead;
  if (dynamic_cast<const COM*>(com.get())) {
    toRead = dataGroupsListedIn(*com);
    passport_->addDataGroup(DataGroupId::COM, com);
  }
  if (std::find(toRead.begin(), toRead.end(), DataGroupId::DG14) != toRead.end()) {
    std::erase(toRead, DataGroupId::DG14);
    if (!request_.skipCA) readChipAuthenticationGroup();
  }
  if (request_.skipSecureElements) {
    std::erase(toRead, DataGroupId::DG3);
    std::erase(toRead, DataGroupId::DG4);
  }
  if (!request_.readAllDatagroups) {
    const auto& wanted = request_.dataGroupsToRead;
    std::erase_if(toRead, [&](DataGroupId id) { return std::find(wanted.begin(), wanted.end(), id) == wanted.end(); });
  }
  for (DataGroupId id : toRead) {
    show_(NFCViewDisplayMessage::readingDataGroupProgress(id, 0));
    if (auto group = readOptionalDataGroup(id)) passport_->addDataGroup(id, group);
  }
}

std::vector<DataGroupId> ChipReadingSequence::dataGroupsListedIn(const DataGroup& com) const {
  std::vector<DataGroupId> list{DataGroupId::SOD};
  for (const auto& name : static_cast<const COM&>(com).dataGroupsPresent()) {
    // COM's own list names EF.SOD "SecurityData" and itself "Common".
    DataGroupId id = name == "SecurityData" ? DataGroupId::SOD : getIDFromName(name);
    if (id == DataGroupId::COM || id == DataGroupId::Unknown) continue;
    if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
  }
  return list;
}

void ChipReadingSequence::readChipAuthenticationGroup() {
  auto group = readOptionalDataGroup(DataGroupId::DG14);
  auto* dg14 = dynamic_cast<const DataGroup14*>(group.get());
  if (!dg14) return;
  passport_->addDataGroup(DataGroupId::DG14, group);
  ChipAuthenticationHandler handler(*dg14, tagReader_);
  if (!handler.isChipAuthenticationSupported()) return;
  try {
    handler.doChipAuthentication();
    passport_->setChipAuthenticationStatus(Status::success);
  } catch (const std::exception&) {
    ChipLogger::passportReader().info("Chip Authentication failed - re-establishing BAC");
    passport_->setChipAuthenticationStatus(Status::failed);
    doBACAuthentication();
  }
}

std::shared_ptr<DataGroup> ChipReadingSequence::readOptionalDataGroup(DataGroupId dgId) {
  try {
    return readDataGroup(dgId);
  } catch (const ZUDIvevaravIrarazError& error) {
    if (!isRefusal(error.value())) throw;
    ChipLogger::passportReader().error("Skipping %s - %s", {getName(dgId), error.value()});
    return nullptr;
  }
}

std::shared_ptr<DataGroup> ChipReadingSequence::readDataGroup(DataGroupId dgId) {
  currentlyReadingDataGroup_ = dgId;
  ChipLogger::passportReader().info("Reading tag - %s", {getName(dgId)});
  show_(NFCViewDisplayMessage::readingDataGroupProgress(dgId, 0));
  std::exception_ptr lastError;
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      Bytes data = tagReader_->readDataGroup(dgId);
      return DataGroupParser().parseDG(data);
    } catch (const ZUDIvevaravIrarazError& error) {
      ChipLogger::passportReader().error("TagError reading tag - %s", {error.value()});
      lastError = std::current_exception();
      if (!recoverFrom(error, dgId)) throw;
    } catch (const platform::NFCReaderError& error) {
      if (!isLostAnswer(error)) throw;
      ChipLogger::passportReader().error("Answer lost reading tag - %s", {getName(dgId)});
      lastError = std::current_exception();
      doBACAuthentication();
    }
  }
  std::rethrow_exception(lastError);
}

bool ChipReadingSequence::recoverFrom(const ZUDIvevaravIrarazError& error, DataGroupId dgId) {
  const std::string& text = error.value();
  if (text == "Class not supported") return false;
  if (isRefusal(text)) {
    std::erase(request_.dataGroupsToRead, dgId);
    doBACAuthentication();
  } else if (text == "SM data objects incorrect") {
    doBACAuthentication();
  } else if (text.starts_with("Wrong length") || text.starts_with("End of file")) {
    tagReader_->reduceDataReadingAmount();
    doBACAuthentication();
  }
  return true;
}

void ChipReadingSequence::doActiveAuthenticationIfNeccessary() {
  if (!passport_->activeAuthenticationSupported()) return;
  show_(NFCViewDisplayMessage::activeAuthentication());
  ChipLogger::passportReader().info("Performing Active Authentication");
  Bytes challenge = generateRandomUInt8Array(8);
  ChipLogger::passportReader().debug("Generated Active Authentication challange - %s", {hexArgument(challenge)});
  ResponseAPDU response = tagReader_->doInternalAuthentication(challenge, request_.useExtendedMode);
  passport_->verifyActiveAuthentication(challenge, response.data);
}

void ChipReadingSequence::onProgress(int percent) {
  show_(currentlyReadingDataGroup_ ? NFCViewDisplayMessage::readingDataGroupProgress(*currentlyReadingDataGroup_, percent)
                                   : NFCViewDisplayMessage::authenticatingWithPassport(percent));
}

}  // namespace Quellora
