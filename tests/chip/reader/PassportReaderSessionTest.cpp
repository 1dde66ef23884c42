#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "chip/access/PassportReader.h"
#include "chip/base/ZUDIvevaravIrarazError.h"
#include "platform/nfc/NFCReaderError.h"

namespace Quellora {
namespace {

using Kind = ZUDIvevaravIrarazError::Kind;
using Code = platform::NFCReaderError::Code;
using SessionPtr = std::shared_ptr<platform::TagReaderSession>;
using OnBegin = std::function<void(const SessionPtr&, platform::TagReaderSessionDelegate&)>;

// A session whose reports the test plays, from begin().
class PlayedSession : public platform::TagReaderSession {
 public:
  PlayedSession(std::weak_ptr<platform::TagReaderSessionDelegate> delegate, OnBegin onBegin)
      : delegate_(std::move(delegate)), onBegin_(std::move(onBegin)) {}
  std::string alertMessage() const override { return alert_; }
  void setAlertMessage(const std::string& message) override { alert_ = message; }
  void begin() override {
    if (auto delegate = delegate_.lock()) onBegin_(shared_from_this(), *delegate);
  }
  void invalidate() override {}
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
    auto session = std::make_shared<PlayedSession>(std::move(delegate), next);
    sessions.push_back(session);
    return session;
  }
  bool available = true;
  OnBegin next;
  std::vector<SessionPtr> sessions;
};

std::exception_ptr nfcError(Code code) { return std::make_exception_ptr(platform::NFCReaderError(code)); }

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
  EXPECT_TRUE(provider->sessions.empty());
}

// A cancelled read's late end report reaches the reader during the next read;
// the next read ends only by its own session's report.
TEST(PassportReaderSessionTest, LateReportOfAnOlderSessionIsIgnored) {
  auto provider = std::make_shared<PlayedProvider>();
  PassportReader reader(std::nullopt, provider);
  provider->next = [&reader](const SessionPtr&, auto&) { reader.cancelScan(); };
  EXPECT_EQ(failureOf(reader), Kind::UserCanceled);

  SessionPtr older = provider->sessions.front();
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
  provider->next = [&firstBegun](const SessionPtr&, auto&) { firstBegun = true; };
  Kind firstResult = Kind::NotImplemented;
  std::thread first([&] { firstResult = failureOf(reader); });
  while (!firstBegun) std::this_thread::yield();

  provider->next = [](const SessionPtr& s, auto& d) {
    d.tagReaderSessionDidInvalidateWithError(s, nfcError(Code::readerSessionInvalidationErrorUserCanceled));
  };
  EXPECT_EQ(failureOf(reader), Kind::UserCanceled);
  first.join();
  EXPECT_EQ(firstResult, Kind::UnexpectedError);
}

}  // namespace
}  // namespace Quellora
