/*
 * Drives full reads through a virtual chip to check how ChipReadingSequence and TagReader recover
 * from faults. The cases are a cloned chip that fails chip authentication, a lost answer, COM
 * lists without DG1, a chip without extended lengths, a log sink that throws during passive
 * authentication, and scripted DG1 errors. Most tests set faults on a VirtualReader's chip, read
 * with the specimen MRZ key, and inspect the returned model or the chip's command trace. The last
 * test wires a FailingReader into a ChipReadingSequence directly and counts DG1 attempts, BAC runs
 * and the chunk size left afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "chip/access/ChipReadingSequence.h"
#include "chip/base/ZUDIvevaravIrarazError.h"
#include "platform/log/OSLog.h"
#include "testing/support/VirtualChipTag.h"
#include "testing/virtual_chip/Tlv.h"
#include "tests/chip/reader/VirtualReaderFixture.h"

// The chip dialogue's verdicts: chip authentication, the data groups a read
// needs, the retry policy and a passive authentication that fails oddly.
namespace Quellora {
namespace {

using Status = PassportAuthenticationStatus;
using Kind = ZUDIvevaravIrarazError::Kind;
// File identifiers used as keys of the chip profile's file map.
constexpr uint16_t kCom = 0x011E;
constexpr uint16_t kDg1 = 0x0101;

// Returns the error the read throws, or nullopt when the read completes; exceptions of any other
// type propagate.
std::optional<ZUDIvevaravIrarazError> readFailure(VirtualReader& virtualReader) {
  try {
    virtualReader.reader.readPassport(virtualReader.passport.mrzKey());
  } catch (const ZUDIvevaravIrarazError& error) {
    return error;
  }
  return std::nullopt;
}

// Compares an APDU's INS (byte 1) and P1 (byte 2); requiring more than two bytes makes both
// indices valid.
bool isInstruction(const Bytes& command, uint8_t ins, uint8_t p1) { return command.size() > 2 && command[1] == ins && command[2] == p1; }

// Commands after the last MUTUAL AUTHENTICATE, in order.
std::vector<Bytes> commandsAfterLastBac(const testing::VirtualChip& chip) {
  const auto& trace = chip.trace();
  // Searching from the end finds the last BAC when BAC was redone. The reverse iterator's base()
  // points just past that command, so it is excluded. With no BAC at all, base() is begin() and
  // the whole trace is returned.
  auto last = std::find_if(trace.rbegin(), trace.rend(), [](const auto& e) { return isInstruction(e.command, 0x82, 0x00); });
  std::vector<Bytes> after;
  for (auto it = last.base(); it != trace.end(); ++it) after.push_back(it->command);
  return after;
}

// Builds an EF.COM image under tag 60 from a version in 5F01, a unicode version in 5F36 and the
// tag list in 5C, so a test decides which groups COM claims.
Bytes comListing(const Bytes& tags) {
  using testing::Tlv;
  Bytes content = Tlv::encode(0x5F01, {'0', '1', '0', '7'});
  Bytes unicode = Tlv::encode(0x5F36, {'0', '4', '0', '0', '0', '0'});
  content.insert(content.end(), unicode.begin(), unicode.end());
  Bytes list = Tlv::encode(0x5C, tags);
  content.insert(content.end(), list.begin(), list.end());
  return Tlv::encode(0x60, content);
}

TEST(ChipReadingSequenceTest, ClonedChipFailsChipAuthenticationAndIsReadOverBac) {
  for (const char* protocol : {"0.4.0.127.0.7.2.2.3.2.2", "0.4.0.127.0.7.2.2.3.2.1"}) {  // AES-128, 3DES
    SCOPED_TRACE(protocol);
    testing::TestPassportOptions options;
    options.chipAuthentication->protocolOid = protocol;
    // Sets the cloned-chip fault, so chip authentication must fail while the rest of the chip's
    // data stays genuine.
    options.clonedChipAuthKey = true;
    VirtualReader virtualReader(options);
    auto model = virtualReader.reader.readPassport(virtualReader.passport.mrzKey());

    EXPECT_EQ(model->chipAuthenticationStatus(), Status::failed);
    EXPECT_EQ(model->PACEStatus(), Status::success);
    // Both PACE and BAC succeed, so after the failed chip authentication the read continues over
    // BAC and still returns the holder's data.
    EXPECT_EQ(model->BACStatus(), Status::success);
    EXPECT_EQ(model->lastName(), "ERIKSSON");
    EXPECT_TRUE(model->passportDataNotTampered());  // DG14 and SOD are the genuine ones
  }
}

TEST(ChipReadingSequenceTest, LostAnswerAfterChipAuthenticationRedoesIt) {
  VirtualReader virtualReader;
  // DG2's second chunk goes unanswered, long after chip authentication proved itself.
  virtualReader.chip->faults().droppedAnswer = testing::ChipFaults::DroppedAnswer{0x0102, 164};
  auto model = virtualReader.reader.readPassport(virtualReader.passport.mrzKey());

  // The fault is consumed once it fires, so the retried chunk is answered.
  EXPECT_FALSE(virtualReader.chip->faults().droppedAnswer.has_value());
  EXPECT_EQ(model->BACStatus(), Status::success);
  EXPECT_EQ(model->chipAuthenticationStatus(), Status::success);
  const std::vector<Bytes> after = commandsAfterLastBac(*virtualReader.chip);
  ASSERT_FALSE(after.empty());
  // The first command after the last BAC has INS 22 and P1 41, which starts chip authentication
  // again.
  EXPECT_TRUE(isInstruction(after.front(), 0x22, 0x41)) << "chip authentication runs again right after BAC";
}

TEST(ChipReadingSequenceTest, ReadWithoutHolderDataFails) {
  // Each case edits COM or drops DG1 from the specimen profile, and names the error kind the read
  // must throw, or none.
  struct Case {
    const char* what;
    std::optional<Bytes> comTags;  // COM's list, when replaced
    bool withoutDg1File;
    std::optional<Kind> failure;
  } cases[] = {
      {"COM lists no data group", Bytes{}, false, Kind::UnexpectedError},
      {"COM lists DG2 only", Bytes{0x75}, false, Kind::UnexpectedError},
      {"DG1 listed but not on the chip", std::nullopt, true, Kind::ResponseError},
      {"the whole passport", std::nullopt, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto passport = testing::TestPassport::make(testing::TestPassport::specimenMrz());
    testing::ChipProfile profile = passport.profile();
    if (c.comTags) profile.files[kCom] = comListing(*c.comTags);
    if (c.withoutDg1File) profile.files.erase(kDg1);
    VirtualReader virtualReader(std::move(passport), profile);
    auto failure = readFailure(virtualReader);
    ASSERT_EQ(failure.has_value(), c.failure.has_value());
    if (!failure) continue;
    EXPECT_EQ(failure->kind(), *c.failure);
    if (c.withoutDg1File) {
      // The missing file surfaces as a response error carrying the chip's status word, whose SW2
      // is 82.
      EXPECT_EQ(failure->sw2(), 0x82);
    }
  }
}

TEST(ChipReadingSequenceTest, ReadOfRequestedGroupsWithoutDg1Succeeds) {
  VirtualReader virtualReader;
  // With an explicit list only those groups are read, and DG1 is not required when it is not asked
  // for.
  auto model = virtualReader.reader.readPassport(virtualReader.passport.mrzKey(), {DataGroupId::DG2});
  EXPECT_EQ(model->dataGroupsRead().count(DataGroupId::DG2), 1u);
  EXPECT_EQ(model->dataGroupsRead().count(DataGroupId::DG1), 0u);
}

TEST(ChipReadingSequenceTest, ChipRefusingExtendedLengthsIsReadWithPace) {
  VirtualReader virtualReader;
  // The chip refuses extended lengths, yet PACE succeeds and BAC is never run.
  virtualReader.chip->faults().noExtendedLengths = true;
  auto model = virtualReader.reader.readPassport(virtualReader.passport.mrzKey());

  EXPECT_EQ(model->PACEStatus(), Status::success);
  EXPECT_EQ(model->BACStatus(), Status::notDone);
  // EF.CardAccess, in clear: its header is read with a short Le.
  const auto& trace = virtualReader.chip->trace();
  // READ BINARY at offset 0 with a one-byte Le of 4, which is the short form the chip accepts.
  const Bytes header{0x00, 0xB0, 0x00, 0x00, 0x04};
  EXPECT_NE(std::find_if(trace.begin(), trace.end(), [&](const auto& e) { return e.command == header; }), trace.end());
}

// Passive authentication that throws an error of a type it does not know: the
// sink throws on one of its debug lines, which are switched on meanwhile.
class ThrowingSink {
 public:
  // Switches every debug category on and installs a sink that throws for any message starting with
  // the trigger. The previous categories and sink are kept, and the destructor restores them so
  // later tests log as before.
  explicit ThrowingSink(std::string trigger) : previousCategories_(platform::OSLog::setDebugCategories("all")) {
    previous_ = platform::OSLog::setSink([trigger = std::move(trigger)](const platform::OSLogRecord& record) {
      if (record.message.rfind(trigger, 0) == 0) throw std::runtime_error("unexpected");
    });
  }
  ~ThrowingSink() {
    platform::OSLog::setSink(std::move(previous_));
    platform::OSLog::setDebugCategories(previousCategories_);
  }

 private:
  std::string previousCategories_;
  platform::OSLog::Sink previous_;
};

TEST(ChipReadingSequenceTest, UnexpectedPassiveAuthenticationErrorIsRecordedAndTheReadCompletes) {
  VirtualReader virtualReader;
  std::shared_ptr<NFCPassportModel> model;
  {
    // The block ends the sink's lifetime before any checks, so assertions and later logging use
    // the normal sink again.
    ThrowingSink sink("Parse SOD - Using Algo");
    model = virtualReader.reader.readPassport(virtualReader.passport.mrzKey());
  }
  ASSERT_NE(model, nullptr);
  EXPECT_FALSE(model->passportDataNotTampered());
  ASSERT_FALSE(model->verificationErrors().empty());
  // The foreign exception is recorded as the last verification error, as kind Unknown, while the
  // read still returns the holder's data.
  const auto* error = std::get_if<ZUDIvevaravIrarazError>(&model->verificationErrors().back());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->kind(), Kind::Unknown);
  EXPECT_EQ(model->lastName(), "ERIKSSON");
}

// A tag reader whose DG1 reads fail with the scripted errors first.
class FailingReader : public TagReader {
 public:
  FailingReader(std::shared_ptr<platform::Iso7816Tag> tag, std::deque<ZUDIvevaravIrarazError> errors)
      : TagReader(std::move(tag)), errors_(std::move(errors)) {}
  // Counts each DG1 read. While scripted errors remain, the next one is thrown instead of reading
  // the chip; once the queue is empty, reads go to the base TagReader.
  Bytes readDataGroup(DataGroupId dataGroup) override {
    if (dataGroup == DataGroupId::DG1) {
      ++dg1Attempts;
      if (!errors_.empty()) {
        ZUDIvevaravIrarazError error = errors_.front();
        errors_.pop_front();
        throw error;
      }
    }
    return TagReader::readDataGroup(dataGroup);
  }
  int dg1Attempts = 0;

 private:
  std::deque<ZUDIvevaravIrarazError> errors_;
};

TEST(ChipReadingSequenceTest, RecoveryIsChosenByTheStatusWord) {
  using Error = ZUDIvevaravIrarazError;
  // bacRuns counts BAC runs after the first. chunkAfter is the reader's maximum read length after
  // the run, which starts at 224.
  struct Row {
    const char* what;
    Error error;
    int bacRuns;  // after the first
    bool readSucceeds;
    int64_t chunkAfter;
  } rows[] = {
      {"6E00 ends the read", Error::ResponseError("Class not supported", 0x6E, 0x00), 0, false, 224},
      {"6982 runs BAC", Error::ResponseError("Security status not satisfied", 0x69, 0x82), 1, true, 224},
      {"6A82 runs BAC", Error::ResponseError("File not found", 0x6A, 0x82), 1, true, 224},
      {"6988 runs BAC", Error::ResponseError("SM data objects incorrect", 0x69, 0x88), 1, true, 224},
      {"6700 lowers the chunk", Error::ResponseError("Wrong length", 0x67, 0x00), 1, true, 160},
      {"6C10 lowers the chunk", Error::ResponseError("Wrong length Le: (exact length :16)", 0x6C, 0x10), 1, true, 160},
      {"6282 lowers the chunk", Error::ResponseError("End of file/record reached", 0x62, 0x82), 1, true, 160},
      {"a text alone decides nothing", Error::ResponseError("File not found", 0x6F, 0x00), 0, true, 224},
      {"nor a text with a prefix", Error::ResponseError("Wrong length", 0x69, 0x85), 0, true, 224},
      {"a status word under any text", Error::ResponseError("-", 0x69, 0x88), 1, true, 224},
      {"a MAC failure is retried as it is", Error(Kind::InvalidResponseChecksum), 0, true, 224},
  };
  // Each row gets a fresh passport without PACE and a fresh chip, so traces and chunk sizes do not
  // carry over between rows.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    testing::TestPassportOptions options;
    options.pace.clear();
    auto passport = testing::TestPassport::make(testing::TestPassport::specimenMrz(), options);
    auto chip = std::shared_ptr<testing::VirtualChip>(passport.chip());
    auto reader = std::make_shared<FailingReader>(std::make_shared<testing::VirtualChipTag>(chip),
                                                  std::deque<Error>{row.error});
    ReadRequest request;
    request.mrzKey = passport.mrzKey();
    // Only COM and SOD are requested, yet DG1 is still read, so the scripted error strikes there.
    request.dataGroupsToRead = {DataGroupId::COM, DataGroupId::SOD};
    request.skipPACE = true;
    request.dataAmountToReadOverride = 224;
    ChipReadingSequence sequence(request, reader, [](const NFCViewDisplayMessage&) {});
    bool succeeded = true;
    try {
      sequence.run();
    } catch (const ZUDIvevaravIrarazError&) {
      succeeded = false;
    }
    EXPECT_EQ(succeeded, row.readSucceeds);
    // A recovered read touches DG1 twice, once failing and once after recovery. The fatal status
    // word stops after one attempt.
    EXPECT_EQ(reader->dg1Attempts, row.readSucceeds ? 2 : 1);
    const auto& trace = chip->trace();
    // BAC runs are counted as MUTUAL AUTHENTICATE commands in the trace: the initial run plus the
    // row's reruns. The rows show that only the status word picks the recovery, whatever the text,
    // and that a MAC failure is retried without BAC.
    const auto bacRuns = std::count_if(trace.begin(), trace.end(), [](const auto& e) { return isInstruction(e.command, 0x82, 0x00); });
    EXPECT_EQ(bacRuns, 1 + row.bacRuns);
    EXPECT_EQ(reader->maxDataLengthToRead(), row.chunkAfter);
  }
}

}  // namespace
}  // namespace Quellora
