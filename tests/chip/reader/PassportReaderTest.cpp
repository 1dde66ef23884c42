/*
 * Reads test passports through VirtualReader, a PassportReader wired to a virtual chip, and checks
 * the resulting NFCPassportModel. The tests cover the access path taken (PACE, BAC alone, or BAC
 * after a failed PACE), the data groups read, active and passive authentication, and recovery from
 * an answer dropped mid-file. They also cover cancellation, the host's display messages and COM
 * listings that name odd entries. Two tests capture standard output and the OS log to check that
 * the MRZ key never appears in either. Another swaps the console sink to check the lines of a read
 * that meets a missing file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "chip/base/ChipLogger.h"
#include "chip/base/ZUDIvevaravIrarazError.h"
#include "chip/lds/COM.h"
#include "chip/transport/TagReader.h"
#include "platform/foundation/Console.h"
#include "testing/support/LogCapture.h"
#include "testing/virtual_chip/Tlv.h"
#include "tests/chip/reader/VirtualReaderFixture.h"

namespace Quellora {
namespace {

using Status = PassportAuthenticationStatus;
using Kind = ZUDIvevaravIrarazError::Kind;

// Runs `read` and returns the kind of ZUDIvevaravIrarazError it throws. A read that completes
// records a failure and yields UnexpectedError.
Kind failureOf(const std::function<void()>& read) {
  try {
    read();
  } catch (const ZUDIvevaravIrarazError& error) {
    return error.kind();
  }
  ADD_FAILURE() << "the read did not fail";
  return Kind::UnexpectedError;
}

// A group counts as read when dataGroupsRead holds its id exactly once.
bool hasGroup(const NFCPassportModel& model, DataGroupId id) { return model.dataGroupsRead().count(id) == 1; }

void expectPassiveAuthenticationPassed(const NFCPassportModel& model) {
  EXPECT_TRUE(model.documentSigningCertificateVerified());
  EXPECT_TRUE(model.passportCorrectlySigned());
  EXPECT_TRUE(model.passportDataNotTampered());
  EXPECT_TRUE(model.verificationErrors().empty());
}

TEST(PassportReaderTest, ReadsAPaceChipWithChipActiveAndPassiveAuthentication) {
  VirtualReader virtualReader;
  auto model = virtualReader.reader.readPassport(virtualReader.passport.mrzKey());

  EXPECT_EQ(model->PACEStatus(), Status::success);
  EXPECT_EQ(model->BACStatus(), Status::notDone);
  EXPECT_EQ(model->chipAuthenticationStatus(), Status::success);
  EXPECT_TRUE(model->activeAuthenticationPassed());
  expectPassiveAuthenticationPassed(*model);
  ASSERT_NE(model->cardAccess(), nullptr);
  for (DataGroupId id : {DataGroupId::COM, DataGroupId::SOD, DataGroupId::DG1, DataGroupId::DG2, DataGroupId::DG14,
                         DataGroupId::DG15}) {
    EXPECT_TRUE(hasGroup(*model, id)) << getName(id);
  }
  EXPECT_EQ(model->lastName(), "ERIKSSON");
  EXPECT_EQ(model->firstName(), "ANNA MARIA");
}

TEST(PassportReaderTest, ReadsABacOnlyChip) {
  testing::TestPassportOptions options;
  // With no PACE options the chip offers only BAC. The reader still tries PACE first, so PACE ends
  // as failed rather than notDone.
  options.pace.clear();
  VirtualReader virtualReader(options);
  auto model = virtualReader.reader.readPassport(virtualReader.passport.mrzKey());

  EXPECT_EQ(model->PACEStatus(), Status::failed);
  EXPECT_EQ(model->BACStatus(), Status::success);
  EXPECT_EQ(model->chipAuthenticationStatus(), Status::success);
  EXPECT_TRUE(model->activeAuthenticationPassed());
  expectPassiveAuthenticationPassed(*model);
}

TEST(PassportReaderTest, FallsBackToBacWhenPaceFails) {
  VirtualReader virtualReader;
  virtualReader.chip->faults().paceTokenTag = 0x87;  // the chip's token where no terminal looks for it
  auto model = virtualReader.reader.readPassport(virtualReader.passport.mrzKey());

  EXPECT_EQ(model->PACEStatus(), Status::failed);
  EXPECT_EQ(model->BACStatus(), Status::success);
  EXPECT_NE(model->cardAccess(), nullptr);
  EXPECT_TRUE(hasGroup(*model, DataGroupId::DG2));
  expectPassiveAuthenticationPassed(*model);
}

TEST(PassportReaderTest, SelectsTheApplicationBeforeBacWhenPaceIsSkipped) {
  testing::TestPassportOptions options;
  options.pace.clear();
  VirtualReader virtualReader(options);
  // These arguments make the reader skip PACE, so PACEStatus stays notDone and no card access is
  // read. The reader must then select the application itself before BAC, as the traced commands
  // show.
  auto model = virtualReader.reader.readPassport(virtualReader.passport.mrzKey(), {}, true, false, true);

  EXPECT_EQ(model->PACEStatus(), Status::notDone);
  EXPECT_EQ(model->BACStatus(), Status::success);
  EXPECT_EQ(model->cardAccess(), nullptr);
  const auto& trace = virtualReader.chip->trace();
  ASSERT_FALSE(trace.empty());
  const Bytes selectApplication{0x00, 0xA4, 0x04, 0x0C, 0x07, 0xA0, 0x00, 0x00, 0x02, 0x47, 0x10, 0x01};
  EXPECT_EQ(trace.front().command, selectApplication);
  EXPECT_EQ(trace[1].command[1], 0x84);  // then GET CHALLENGE
}

TEST(PassportReaderTest, RetriesADataGroupWhoseAnswerWasDroppedMidFile) {
  VirtualReader virtualReader;
  // The drop is set past the first default-length chunk. The ASSERT keeps that offset inside DG2,
  // so the answer is lost partway through the file.
  const size_t secondChunk = TagReader::kDefaultDataLengthToRead;
  ASSERT_GT(virtualReader.passport.dataGroup(2).size(), secondChunk + 4);
  virtualReader.chip->faults().droppedAnswer = testing::ChipFaults::DroppedAnswer{0x0102, secondChunk + 4};
  auto model = virtualReader.reader.readPassport(virtualReader.passport.mrzKey());

  EXPECT_FALSE(virtualReader.chip->faults().droppedAnswer.has_value());  // the fault did strike
  EXPECT_EQ(model->BACStatus(), Status::success);                        // secure messaging set up again
  EXPECT_TRUE(hasGroup(*model, DataGroupId::DG2));
  expectPassiveAuthenticationPassed(*model);
}

TEST(PassportReaderTest, WrongMrzKeyFailsTheReadAndIsNeverLogged) {
  VirtualReader virtualReader;
  std::string wrongKey = virtualReader.passport.mrzKey();
  // Changes only the first character, to X, or to Y when it already is X, so the key stays well
  // formed but is wrong.
  wrongKey[0] = wrongKey[0] == 'X' ? 'Y' : 'X';
  testing::LogCapture logs;
  ::testing::internal::CaptureStdout();
  Kind kind = failureOf([&] { virtualReader.reader.readPassport(wrongKey); });
  std::string console = ::testing::internal::GetCapturedStdout();

  EXPECT_EQ(kind, Kind::InvalidMRZKey);
  EXPECT_EQ(console.find(wrongKey), std::string::npos);
  for (const auto& record : logs.records()) EXPECT_EQ(record.message.find(wrongKey), std::string::npos) << record.message;
}

TEST(PassportReaderTest, SuccessfulReadNeverLogsTheMrzKey) {
  VirtualReader virtualReader;
  testing::LogCapture logs;
  ::testing::internal::CaptureStdout();
  virtualReader.reader.readPassport(virtualReader.passport.mrzKey());
  std::string console = ::testing::internal::GetCapturedStdout();

  // This line proves output was captured at all, so the key's absence means something.
  EXPECT_NE(console.find("readPassport called"), std::string::npos);
  EXPECT_EQ(console.find(virtualReader.passport.mrzKey()), std::string::npos);
  for (const auto& record : logs.records()) {
    EXPECT_EQ(record.message.find(virtualReader.passport.mrzKey()), std::string::npos) << record.message;
  }
}

// COM with the given tag list.
Bytes comListing(const Bytes& tags) {
  using testing::Tlv;
  // Builds the COM template from two fixed elements followed by the given tag list, all inside tag
  // 0x60. Only the list varies between callers.
  Bytes content = Tlv::encode(0x5F01, {'0', '1', '0', '7'});
  Bytes unicode = Tlv::encode(0x5F36, {'0', '4', '0', '0', '0', '0'});
  Bytes list = Tlv::encode(0x5C, tags);
  content.insert(content.end(), unicode.begin(), unicode.end());
  content.insert(content.end(), list.begin(), list.end());
  return Tlv::encode(0x60, content);
}

// A read of a file the chip does not hold: the connection, the chip's error and, after
// the model, the session's user-cancel report taken as the expected end.
TEST(PassportReaderTest, LogsTheConnectionTheChipsErrorsAndTheExpectedEnd) {
  testing::LogCapture logs("passportReader");
  std::vector<std::string> printed;
  std::mutex printedMutex;
  // Lines may be printed from the reader's threads, so the sink appends under a mutex.
  auto previous = platform::setConsoleSink([&](std::string_view line) {
    std::lock_guard lock(printedMutex);
    printed.emplace_back(line);
  });
  ChipLogger::setPrivateDataVisible(true);
  {
    auto passport = testing::TestPassport::make(testing::TestPassport::specimenMrz());
    testing::ChipProfile profile = passport.profile();
    profile.files[0x011E] = comListing({0x61, 0x75, 0x65, 0x6E, 0x6F});  // DG5 is not on the chip
    VirtualReader virtualReader(std::move(passport), profile);
    auto model = virtualReader.reader.readPassport(virtualReader.passport.mrzKey());
    EXPECT_TRUE(hasGroup(*model, DataGroupId::DG1));
  }  // the session's reports are all in
  ChipLogger::setPrivateDataVisible(false);
  // The sink captures locals by reference, so it is put back before they go out of scope.
  platform::setConsoleSink(previous);

  const auto records = logs.records();
  const std::pair<platform::OSLogType, std::string> expected[] = {
      {platform::OSLogType::debug, "tagReaderSession:connected to tag - starting authentication"},
      {platform::OSLogType::error, "TagError reading tag - File not found"},
      {platform::OSLogType::error, "ERROR - File not found"},
  };
  for (const auto& [type, message] : expected) {
    EXPECT_TRUE(std::any_of(records.begin(), records.end(), [&](const platform::OSLogRecord& r) {
      return r.category == "passportReader" && r.type == type && r.message == message;
    })) << message;
  }
  for (const char* line : {"✅ NFC: Connected to tag - starting authentication",
                           "✅ NFC: Successfully read passport data!", "🔵 NFC: User canceled session (expected)"}) {
    EXPECT_NE(std::find(printed.begin(), printed.end(), line), printed.end()) << line;
  }
  // Matched by suffix because the printed delegate line begins with a time stamp.
  const std::string endReport =
      "❌ NFC: tagReaderSession:didInvalidateWithError - Session invalidated by user (id: nil)";
  EXPECT_TRUE(
      std::any_of(printed.begin(), printed.end(), [&](const std::string& l) { return l.ends_with(endReport); }));
}

TEST(PassportReaderTest, CancelDuringAReadEndsItAndLeavesTheNextReadAlone) {
  VirtualReader virtualReader;
  virtualReader.interruptAt = 40;  // well inside the data groups
  virtualReader.interrupt = [&] { virtualReader.reader.cancelScan(); };
  EXPECT_EQ(failureOf([&] { virtualReader.reader.readPassport(virtualReader.passport.mrzKey()); }), Kind::UserCanceled);

  // The cancelled read's task fails after its read ended: that must not end this one.
  auto model = virtualReader.reader.readPassport(virtualReader.passport.mrzKey());
  // The second read completes despite the first read's task failing late.
  EXPECT_TRUE(hasGroup(*model, DataGroupId::DG2));
}

TEST(PassportReaderTest, ShowsTheHostsTextsAndTheSuccessMessage) {
  VirtualReader virtualReader;
  std::mutex mutex;
  std::vector<NFCViewDisplayMessage::Kind> shown;
  // The handler may be called from the reader's threads, so the list is guarded by the mutex.
  auto handler = [&](const NFCViewDisplayMessage& message) -> std::optional<std::string> {
    std::lock_guard lock(mutex);
    shown.push_back(message.kind());
    return std::nullopt;
  };
  virtualReader.reader.readPassport(virtualReader.passport.mrzKey(), {}, true, false, false, false, handler);

  std::lock_guard lock(mutex);
  ASSERT_FALSE(shown.empty());
  // The first message asks for the passport and the last reports success, with active
  // authentication shown somewhere between.
  EXPECT_EQ(shown.front(), NFCViewDisplayMessage::Kind::requestPresentPassport);
  EXPECT_EQ(shown.back(), NFCViewDisplayMessage::Kind::successfulRead);
  EXPECT_NE(std::find(shown.begin(), shown.end(), NFCViewDisplayMessage::Kind::activeAuthentication), shown.end());
}


struct ComCase {
  const char* name;
  Bytes tags;
};

void PrintTo(const ComCase& c, std::ostream* os) { *os << c.name; }

class PassportReaderComTest : public ::testing::TestWithParam<ComCase> {};

// Entries naming COM or SOD themselves, or a file the chip does not hold,
// must not cost the rest of the read.
TEST_P(PassportReaderComTest, ReadsTheListedGroupsItCan) {
  auto passport = testing::TestPassport::make(testing::TestPassport::specimenMrz());
  testing::ChipProfile profile = passport.profile();
  profile.files[0x011E] = comListing(GetParam().tags);
  VirtualReader virtualReader(std::move(passport), profile);
  auto model = virtualReader.reader.readPassport(virtualReader.passport.mrzKey());

  // Whatever the listing names, SOD, DG1, DG2 and DG15 must still be read, and active and passive
  // authentication must still pass.
  for (DataGroupId id : {DataGroupId::SOD, DataGroupId::DG1, DataGroupId::DG2, DataGroupId::DG15}) {
    EXPECT_TRUE(hasGroup(*model, id)) << getName(id);
  }
  // DG5 is never read, whether the listing names it or not.
  EXPECT_FALSE(hasGroup(*model, DataGroupId::DG5));
  EXPECT_TRUE(model->activeAuthenticationPassed());
  expectPassiveAuthenticationPassed(*model);
}

INSTANTIATE_TEST_SUITE_P(Lists, PassportReaderComTest,
                         ::testing::Values(ComCase{"NamesComAndSod", {0x60, 0x61, 0x75, 0x77, 0x6E, 0x6F}},
                                           ComCase{"NamesAMissingFile", {0x61, 0x75, 0x65, 0x6E, 0x6F}},
                                           ComCase{"NamesOnlyComAndSod", {0x77, 0x60, 0x61, 0x75, 0x6F}}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace Quellora
