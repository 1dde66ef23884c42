/*
 * Drives PassportReader through scripted NFC sessions instead of a chip. PlayedProvider gives each
 * new session the script held in `next`, and PlayedSession runs it from begin(), calling the
 * delegate's active, detect and invalidate reports directly. The report tests map each kind of
 * report to the error the read ends with. The single tests cover a missing reader, a late report
 * from an older session, a cancel after a failed read, and a read started while another is
 * pending. The log tests capture printed lines, their system-log copies and OS log records through
 * ReaderLines and compare them with expected texts.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "chip/access/PassportReader.h"
#include "chip/base/ChipLogger.h"
#include "chip/base/ZUDIvevaravIrarazError.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/InternetDateTime.h"
#include "platform/nfc/NFCReaderError.h"
#include "testing/support/LogCapture.h"
#include "testing/support/TestServices.h"

namespace Quellora {
namespace {

using Kind = ZUDIvevaravIrarazError::Kind;
using Code = platform::NFCReaderError::Code;
using SessionPtr = std::shared_ptr<platform::TagReaderSession>;
using OnBegin = std::function<void(const SessionPtr&, platform::TagReaderSessionDelegate&)>;

// A session whose reports the test plays, from begin().
class PlayedSession : public platform::TagReaderSession {
 public:
  // Holds the delegate weakly, so begin() plays the script only while the reader's delegate still
  // lives. Sessions kept in PlayedProvider::sessions therefore never call into a destroyed reader.
  PlayedSession(std::weak_ptr<platform::TagReaderSessionDelegate> delegate, OnBegin onBegin)
      : delegate_(std::move(delegate)), onBegin_(std::move(onBegin)) {}
  std::string alertMessage() const override { return alert_; }
  void setAlertMessage(const std::string& message) override { alert_ = message; }
  void begin() override {
    // The script runs synchronously inside begin(), so its reports reach the reader before begin()
    // returns. shared_from_this() needs the session to be owned by a shared_ptr, which makeSession
    // provides.
    if (auto delegate = delegate_.lock()) onBegin_(shared_from_this(), *delegate);
  }
  void invalidate() override {}
  // Only records the message: the script alone decides which reports the reader receives.
  void invalidate(const std::string& errorMessage) override { alert_ = errorMessage; }
  void connect(const std::shared_ptr<platform::Iso7816Tag>&) override {}

 private:
  std::weak_ptr<platform::TagReaderSessionDelegate> delegate_;
  OnBegin onBegin_;
  std::string alert_;
};

// Plays the next session with `next`.
class PlayedProvider : public platform::TagReaderSessionProvider {
 public:
  bool readingAvailable() const override { return available; }
  SessionPtr makeSession(std::weak_ptr<platform::TagReaderSessionDelegate> delegate) override {
    // Copies the current script into the session, so changing `next` later affects only sessions
    // made afterwards.
    auto session = std::make_shared<PlayedSession>(std::move(delegate), next);
    // Keeps every session alive. Tests can then hand an earlier one to a later script, or check
    // that no session was made.
    sessions.push_back(session);
    return session;
  }
  bool available = true;
  OnBegin next;
  std::vector<SessionPtr> sessions;
};

std::exception_ptr nfcError(Code code) { return std::make_exception_ptr(platform::NFCReaderError(code)); }

// Runs one read with a fixed key and returns the kind of the ZUDIvevaravIrarazError it throws. A
// read that returns records a failure and yields UnexpectedError.
Kind failureOf(PassportReader& reader) {
  try {
    reader.readPassport("L898902C<369080619406236");
  } catch (const ZUDIvevaravIrarazError& error) {
    return error.kind();
  }
  ADD_FAILURE() << "the read did not fail";
  return Kind::UnexpectedError;
}

// A tag that is never spoken to.
class SilentTag : public platform::Iso7816Tag {
 public:
  // Every command fails with a lost tag connection, so a read that gets as far as talking to this
  // tag ends there.
  platform::ResponseAPDU sendCommand(const platform::CommandApdu&) override {
    throw platform::NFCReaderError(Code::readerTransceiveErrorTagConnectionLost);
  }
};

struct ReportCase {
  const char* name;
  OnBegin onBegin;
  Kind expected;
};

void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

class PassportReaderReportTest : public ::testing::TestWithParam<ReportCase> {};

// Reports may come while begin() still runs: the read must already be waiting for them.
TEST_P(PassportReaderReportTest, EndsTheReadWithTheReportsError) {
  auto provider = std::make_shared<PlayedProvider>();
  provider->next = GetParam().onBegin;
  PassportReader reader(std::nullopt, provider);
  EXPECT_EQ(failureOf(reader), GetParam().expected);
}

// The user's cancel ends the read as UserCanceled. Any other invalidation, from the platform or a
// foreign exception, ends it as UnexpectedError. Two tags give MoreThanOneTagFound and an empty
// detection gives TagNotValid. A single silent tag, whose first command fails, gives Unknown.
INSTANTIATE_TEST_SUITE_P(
    Reports, PassportReaderReportTest,
    ::testing::Values(
        ReportCase{"UserCancel",
                   [](const SessionPtr& s, auto& d) {
                     d.tagReaderSessionDidInvalidateWithError(s, nfcError(Code::readerSessionInvalidationErrorUserCanceled));
                   },
                   Kind::UserCanceled},
        ReportCase{"PlatformEnd",
                   [](const SessionPtr& s, auto& d) {
                     d.tagReaderSessionDidInvalidateWithError(
                         s, nfcError(Code::readerSessionInvalidationErrorSessionTerminatedUnexpectedly));
                   },
                   Kind::UnexpectedError},
        ReportCase{"OtherError",
                   [](const SessionPtr& s, auto& d) {
                     d.tagReaderSessionDidInvalidateWithError(s, std::make_exception_ptr(std::runtime_error("x")));
                   },
                   Kind::UnexpectedError},
        ReportCase{"TwoTags",
                   [](const SessionPtr& s, auto& d) {
                     d.tagReaderSessionDidDetect(s, {std::make_shared<SilentTag>(), std::make_shared<SilentTag>()});
                   },
                   Kind::MoreThanOneTagFound},
        ReportCase{"NoTag", [](const SessionPtr& s, auto& d) { d.tagReaderSessionDidDetect(s, {}); }, Kind::TagNotValid},
        ReportCase{"LostTag",
                   [](const SessionPtr& s, auto& d) { d.tagReaderSessionDidDetect(s, {std::make_shared<SilentTag>()}); },
                   Kind::Unknown}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(PassportReaderSessionTest, NoReaderMeansNFCNotSupported) {
  auto provider = std::make_shared<PlayedProvider>();
  provider->available = false;
  PassportReader reader(std::nullopt, provider);
  EXPECT_EQ(failureOf(reader), Kind::NFCNotSupported);
  // Availability is checked before any session is made, so none exists here.
  EXPECT_TRUE(provider->sessions.empty());
}

// A cancelled read's late end report reaches the reader during the next read;
// the next read ends only by its own session's report.
TEST(PassportReaderSessionTest, LateReportOfAnOlderSessionIsIgnored) {
  auto provider = std::make_shared<PlayedProvider>();
  PassportReader reader(std::nullopt, provider);
  // Cancelling from inside begin() ends the first read as UserCanceled while its session reports
  // nothing.
  provider->next = [&reader](const SessionPtr&, auto&) { reader.cancelScan(); };
  EXPECT_EQ(failureOf(reader), Kind::UserCanceled);

  SessionPtr older = provider->sessions.front();
  // The new session first delivers the older session's user-cancel report, which must be ignored.
  // Only its own unexpected-termination report ends the read, so the result is UnexpectedError,
  // not UserCanceled.
  provider->next = [older](const SessionPtr& s, auto& d) {
    d.tagReaderSessionDidInvalidateWithError(older, nfcError(Code::readerSessionInvalidationErrorUserCanceled));
    d.tagReaderSessionDidInvalidateWithError(s, nfcError(Code::readerSessionInvalidationErrorSessionTerminatedUnexpectedly));
  };
  EXPECT_EQ(failureOf(reader), Kind::UnexpectedError);
}

// After a read the reader ended itself, the user's cancel still ends the next read.
TEST(PassportReaderSessionTest, UserCancelAfterAFailedReadEndsTheNextRead) {
  auto provider = std::make_shared<PlayedProvider>();
  PassportReader reader(std::nullopt, provider);
  // An empty detection makes the reader end the session itself, and the read fails TagNotValid.
  // The next read's own user cancel must still count as a cancel, not as the expected end of a
  // self-ended session.
  provider->next = [](const SessionPtr& s, auto& d) { d.tagReaderSessionDidDetect(s, {}); };
  EXPECT_EQ(failureOf(reader), Kind::TagNotValid);
  provider->next = [](const SessionPtr& s, auto& d) {
    d.tagReaderSessionDidInvalidateWithError(s, nfcError(Code::readerSessionInvalidationErrorUserCanceled));
  };
  EXPECT_EQ(failureOf(reader), Kind::UserCanceled);
}

TEST(PassportReaderSessionTest, ANewReadEndsThePendingOne) {
  auto provider = std::make_shared<PlayedProvider>();
  PassportReader reader(std::nullopt, provider);
  std::atomic<bool> firstBegun{false};
  // This script reports nothing, so the first read waits. The flag tells the main thread that its
  // begin() has run.
  provider->next = [&firstBegun](const SessionPtr&, auto&) { firstBegun = true; };
  Kind firstResult = Kind::NotImplemented;
  // The first read blocks until something ends it, so it runs on its own thread.
  std::thread first([&] { firstResult = failureOf(reader); });
  while (!firstBegun) std::this_thread::yield();

  provider->next = [](const SessionPtr& s, auto& d) {
    d.tagReaderSessionDidInvalidateWithError(s, nfcError(Code::readerSessionInvalidationErrorUserCanceled));
  };
  // Starting the second read ends the pending first one as UnexpectedError, while the second read
  // ends by its own user cancel.
  EXPECT_EQ(failureOf(reader), Kind::UserCanceled);
  // Joined before firstResult is read, so the write from the other thread is complete.
  first.join();
  EXPECT_EQ(firstResult, Kind::UnexpectedError);
}

// The reader's lines: printed ones (standard output), their system-log copies and the
// OS log lines of its category, in clear. "{ts}" and "{id}" in an expected line stand for
// the delegate lines' stamp and the session id.
class ReaderLines {
 public:
  // Swaps in a sink that records every printed line and keeps the previous sink for the
  // destructor. It also turns ChipLogger's private-data visibility on for the object's lifetime.
  ReaderLines() : previous_(platform::setConsoleSink([this](std::string_view line) { add(line); })) {
    ChipLogger::setPrivateDataVisible(true);
  }
  // Restores both settings, so later tests see the previous sink and private data hidden again.
  ~ReaderLines() {
    ChipLogger::setPrivateDataVisible(false);
    platform::setConsoleSink(previous_);
  }

  // Takes the id from the first printed creation line, or "none" if no session was made.
  std::string sessionID() const {
    const std::string created = "🔵 NFC: Created NFCTagReaderSession id: ";
    for (const auto& line : printed()) {
      if (line.starts_with(created)) return line.substr(created.size());
    }
    return "none";
  }
  // Replaces each mark with its value. For example, "(id: {id})" becomes "(id: " followed by the
  // session id and ")".
  std::string filled(std::string line) const {
    for (auto [mark, value] : {std::pair<std::string, std::string>{"{ts}", stamp}, {"{id}", sessionID()}}) {
      for (size_t at = line.find(mark); at != std::string::npos; at = line.find(mark))
        line.replace(at, mark.size(), value);
    }
    return line;
  }
  // The line is printed and, in its system-log form (the same text when empty), in the system log.
  void expectConsole(const std::string& line, const std::string& logged = "") const {
    const auto lines = printed();
    EXPECT_NE(std::find(lines.begin(), lines.end(), filled(line)), lines.end()) << filled(line);
    // The system-log copies are the captured messages under the system-log category.
    const auto copies = logs.messages(std::string(platform::systemLogCategory));
    const std::string copy = filled(logged.empty() ? line : logged);
    EXPECT_NE(std::find(copies.begin(), copies.end(), copy), copies.end()) << copy;
  }
  void expectOSLog(platform::OSLogType type, const std::string& message) const {
    const auto records = logs.records();
    const bool found = std::any_of(records.begin(), records.end(), [&](const platform::OSLogRecord& r) {
      return r.category == "passportReader" && r.type == type && r.message == filled(message);
    });
    EXPECT_TRUE(found) << filled(message);
  }

  std::string stamp;
  testing::LogCapture logs{"passportReader"};

 private:
  // The sink may be called from the reader's threads, so lines are appended under the mutex and
  // printed() returns a copy taken under it.
  void add(std::string_view line) {
    std::lock_guard lock(mutex_);
    printed_.emplace_back(line);
  }
  std::vector<std::string> printed() const {
    std::lock_guard lock(mutex_);
    return printed_;
  }

  mutable std::mutex mutex_;
  std::vector<std::string> printed_;
  platform::ConsoleSink previous_;
};

struct LogCase {
  const char* name;
  OnBegin onBegin;
  std::vector<std::pair<std::string, std::string>> console;  // printed, system-log form ("" for the same)
  std::vector<std::pair<platform::OSLogType, std::string>> osLog;
};

void PrintTo(const LogCase& c, std::ostream* os) { *os << c.name; }

class PassportReaderLogTest : public ::testing::TestWithParam<LogCase> {};

TEST_P(PassportReaderLogTest, WritesTheSessionsLines) {
  testing::TestServices services;
  // The test clock moves on 1234 ms, so the stamp's fractional part reads .234; the ASSERT below
  // pins the whole stamp.
  services.advance(std::chrono::milliseconds(1234));
  ReaderLines lines;
  lines.stamp = "⏱ [" + platform::internetDateTime(services.clock().now()) + "]";
  ASSERT_EQ(lines.stamp, "⏱ [2026-01-01T00:00:01.234Z]");
  auto provider = std::make_shared<PlayedProvider>();
  provider->next = GetParam().onBegin;
  {
    // The reader is destroyed inside this block, after its session's reports have been handled, so
    // every line exists before the checks run.
    PassportReader reader(std::nullopt, provider);
    failureOf(reader);
  }
  // A session was created and printed an id of 36 characters.
  EXPECT_EQ(lines.sessionID().size(), 36u);
  for (const auto& [printed, logged] : GetParam().console) lines.expectConsole(printed, logged);
  for (const auto& [type, message] : GetParam().osLog) lines.expectOSLog(type, message);
}

// The platform's descriptions of the two invalidation codes, used so the expectations do not
// restate them.
const std::string kUserCancel(platform::NFCReaderError::description(Code::readerSessionInvalidationErrorUserCanceled));
const std::string kTerminated(
    platform::NFCReaderError::description(Code::readerSessionInvalidationErrorSessionTerminatedUnexpectedly));
constexpr auto kDebug = platform::OSLogType::debug;
constexpr auto kError = platform::OSLogType::error;

// Each case lists printed lines with their system-log form (empty meaning the same text) and the
// OS log records expected under the passportReader category. The checks test containment, so other
// lines may appear as well.
INSTANTIATE_TEST_SUITE_P(
    Lines, PassportReaderLogTest,
    ::testing::Values(
        LogCase{"ActiveThenUserCancel",
                [](const SessionPtr& s, auto& d) {
                  d.tagReaderSessionDidBecomeActive(s);
                  d.tagReaderSessionDidInvalidateWithError(s,
                                                           nfcError(Code::readerSessionInvalidationErrorUserCanceled));
                },
                {{"{ts} ✅ NFC: tagReaderSessionDidBecomeActive - NFC reader session is now ACTIVE and polling for tags "
                  "(id: {id})",
                  ""},
                 {"{ts} ❌ NFC: tagReaderSession:didInvalidateWithError - " + kUserCancel + " (id: {id})", ""},
                 {"❌ NFC: Got NFCReaderError - code: 200, description: " + kUserCancel, ""},
                 {"🔵 NFC: User cancelled session", ""}},
                {{kDebug, "tagReaderSessionDidBecomeActive (id: {id})"},
                 {kDebug, "tagReaderSession:didInvalidateWithError - " + kUserCancel + " (id: {id})"},
                 {kError, "tagReaderSession:didInvalidateWithError - Got NFCReaderError - " + kUserCancel},
                 {kError, "     - User cancelled session"}}},
        LogCase{"PlatformEnd",
                [](const SessionPtr& s, auto& d) {
                  d.tagReaderSessionDidInvalidateWithError(
                      s, nfcError(Code::readerSessionInvalidationErrorSessionTerminatedUnexpectedly));
                },
                {{"❌ NFC: Got NFCReaderError - code: 203, description: " + kTerminated, ""},
                 {"❌ NFC: Some other NFC error - " + kTerminated, ""}},
                {{kError, "     - some other error - " + kTerminated}}},
        LogCase{"OtherError",
                [](const SessionPtr& s, auto& d) {
                  d.tagReaderSessionDidInvalidateWithError(s, std::make_exception_ptr(std::runtime_error("x")));
                },
                {{"{ts} ❌ NFC: tagReaderSession:didInvalidateWithError - x (id: {id})", ""},
                 {"❌ NFC: Received non-NFCReaderError - x", ""}},
                {{kError, "tagReaderSession:didInvalidateWithError - Received error - x"}}},
        LogCase{"TwoTags",
                [](const SessionPtr& s, auto& d) {
                  // For two tags the printed detection line says "session id" while its system-log
                  // copy says "id". The printed too-many-tags line lists the tag types, which its
                  // copy leaves out.
                  d.tagReaderSessionDidDetect(s, {std::make_shared<SilentTag>(), std::make_shared<SilentTag>()});
                },
                {{"{ts} ✅ NFC: tagReaderSession:didDetect - found 2 tag(s) (session id: {id})",
                  "{ts} ✅ NFC: tagReaderSession:didDetect - found 2 tag(s) (id: {id})"},
                 {"❌ NFC: More than 1 tag detected! - [iso7816, iso7816]", "❌ NFC: More than 1 tag detected!"}},
                {{kDebug, "tagReaderSession:didDetect - found [iso7816, iso7816] (id: {id})"},
                 {kDebug, "tagReaderSession:more than 1 tag detected! - [iso7816, iso7816]"}}},
        // The reader ended the session itself: its user-cancel report is the expected end.
        LogCase{"NoTagThenTheExpectedEnd",
                [](const SessionPtr& s, auto& d) {
                  d.tagReaderSessionDidDetect(s, {});
                  d.tagReaderSessionDidInvalidateWithError(s,
                                                           nfcError(Code::readerSessionInvalidationErrorUserCanceled));
                },
                {{"❌ NFC: Invalid tag type detected! Expected ISO7816", ""},
                 {"{ts} ❌ NFC: tagReaderSession:didInvalidateWithError - " + kUserCancel + " (id: {id})", ""},
                 {"🔵 NFC: User canceled session (expected)", ""}},
                {{kDebug, "tagReaderSession:invalid tag detected!!!"}}},
        LogCase{"LostTag",
                [](const SessionPtr& s, auto& d) { d.tagReaderSessionDidDetect(s, {std::make_shared<SilentTag>()}); },
                {{"✅ NFC: Tag type is ISO7816 (correct for passport)", ""},
                 {"🔵 NFC: Starting Task to connect to tag and read passport...", ""},
                 {"✅ NFC: Connected to tag - starting authentication", ""},
                 {"❌ NFC: Failed to connect to tag or read data - Tag connection lost", ""}},
                {{kDebug, "tagReaderSession:connected to tag - starting authentication"},
                 {kDebug, "tagReaderSession:failed to connect to tag - Tag connection lost"}}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Every read begins with the availability checks, the session's creation and begin().
TEST(PassportReaderSessionTest, ReadStartsWithTheChecksTheSessionAndBegin) {
  ReaderLines lines;
  auto provider = std::make_shared<PlayedProvider>();
  PassportReader reader(std::nullopt, provider);
  provider->next = [&reader](const SessionPtr&, auto&) { reader.cancelScan(); };
  EXPECT_EQ(failureOf(reader), Kind::UserCanceled);
  // Each line must appear both printed and in the system log. The last one comes from the cancel
  // made inside begin().
  for (const char* line :
       {"🔵 NFC: Checking NFCNDEFReaderSession.readingAvailable...",
        "✅ NFC: NFCNDEFReaderSession.readingAvailable = TRUE",
        "🔵 NFC: Checking NFCTagReaderSession.readingAvailable...", "✅ NFC: NFCTagReaderSession.readingAvailable = TRUE",
        "🔵 NFC: Creating NFCTagReaderSession with pollingOption: [.iso14443]",
        "🔵 NFC: Created NFCTagReaderSession id: {id}", "🔵 NFC: Setting initial message and calling begin()",
        "✅ NFC: readerSession?.begin() called successfully (id: {id})",
        "🔵 NFC: Resuming continuation with cancellation error (id: nil)"}) {
    lines.expectConsole(line);
  }

  // With availability off, the second read stops at the first check and prints the not-supported
  // line.
  provider->available = false;
  EXPECT_EQ(failureOf(reader), Kind::NFCNotSupported);
  lines.expectConsole("❌ NFC: NFCNDEFReaderSession.readingAvailable = FALSE - NFC NOT SUPPORTED");
}

}  // namespace
}  // namespace Quellora
