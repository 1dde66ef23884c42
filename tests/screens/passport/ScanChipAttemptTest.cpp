/*
 * Drives ScanChipView's read attempts on the fixture's test clock and main queue. Each test sets
 * how the sessions or the chip misbehave: silent sessions end only by timeout, and a wrong
 * response MAC fails the read. It then calls onAppear, advances time, and waits on session counts
 * and system-log lines to reach each step. The checks cover the retry-delay schedule, the shared
 * retry count in Passport, the status text and exhausted flag, the idle timer, and the static
 * retry guard and started flag that outlive a single screen. HeldFirstSession keeps the first read
 * in flight after a cancel so a second screen can meet the held guard. The fixture's destructor
 * resets NFC state and waits for started reads to end, so a test may leave reads running.
 */
#include <gtest/gtest.h>

#include <future>

#include "ChipScanFixture.h"
#include "chip/lds/NFCPassportModel.h"
#include "documents/PassportMRZData.h"

namespace Quellora::test {
namespace {

constexpr const char* exhausted = "All retries exhausted. Try again or Continue.";

// Counts 0 and 1 both give 1.5 s. The delay then doubles to 3.0 and 6.0, and a further doubling to
// 12 is capped at 8. Exact comparison works because these values are exact doubles.
TEST(ScanChipRetryDelay, DoublesFromOneAndAHalfSecondsUpToEight) {
  const std::vector<std::pair<int, double>> cases{{0, 1.5}, {1, 1.5}, {2, 3.0}, {3, 6.0}, {4, 8.0}, {100, 8.0}};
  for (const auto& [count, wait] : cases) EXPECT_EQ(ScanChipView::computeRetryDelay(count), wait) << count;
}

TEST_F(ChipScanTest, ASuccessfulReadStoresTheChipAndCompletesOnce) {
  ScanChipView view = makeScreen();
  view.onAppear();
  // The fixture waits for the read's end so its idle-timer and log steps have run before the
  // checks.
  runMainUntil([&] { return completed == 1; });
  waitForReadsToEnd();

  EXPECT_EQ(status(view), "Tag read successfully");
  EXPECT_FALSE(view.state->isScanning.value());
  EXPECT_FALSE(view.state->attemptsExhausted.value());
  ASSERT_NE(Passport::shared().passportRFIDData(), nullptr);
  // The document number is read back from the virtual chip, not taken from the MRZ.
  EXPECT_EQ(Passport::shared().passportRFIDData()->documentNumber(), "L898902C3");
  EXPECT_EQ(count(), 0);
  EXPECT_FALSE(idleTimer->isDisabled());

  // The watchdog of the read that succeeded does nothing.
  advance(60);
  // A 60-second advance passes the read's timeout. A success must leave no late retry, count or
  // completion.
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(sessions->made.load(), 1);
  EXPECT_EQ(count(), 0);
  for (const auto& line : kitLog()) EXPECT_EQ(line.find("timeout"), std::string::npos) << line;
}

// Each read fails fast on the MAC fault. The status shows the delay without its fraction ("1s" for
// 1.5), while the log prints it with six decimals.
TEST_F(ChipScanTest, ThreeQuickFailuresWaitOneAndAHalfThenThreeSecondsThenExhaust) {
  sessions->chip().faults().wrongResponseMac = true;
  ScanChipView view = makeScreen();
  view.onAppear();
  waitForSessions(1);
  waitForReadsToEnd();
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(status(view), "Retrying in 1s...");
  EXPECT_FALSE(view.state->isScanning.value());
  EXPECT_EQ(logged("🔵 NFC: NFC attempt 1 failed, retrying in 1.500000 seconds..."), 1u);

  // Advancing 1.4 then 0.1 shows that no session starts before the full 1.5 s.
  advance(1.4);
  EXPECT_EQ(sessions->made.load(), 1);
  advance(0.1);
  waitForSessions(2);
  waitForReadsToEnd();
  EXPECT_EQ(count(), 2);
  EXPECT_EQ(status(view), "Retrying in 3s...");
  EXPECT_EQ(logged("🔵 NFC: NFC attempt 2 failed, retrying in 3.000000 seconds..."), 1u);

  // Likewise, the 3-second delay is split as 2.9 then 0.1.
  advance(2.9);
  EXPECT_EQ(sessions->made.load(), 2);
  advance(0.1);
  waitForSessions(3);
  waitForReadsToEnd();
  // The third failure reaches the limit of 3 and exhausts the series instead of scheduling a
  // 6-second retry.
  EXPECT_EQ(count(), 3);
  EXPECT_EQ(status(view), exhausted);
  EXPECT_TRUE(view.state->attemptsExhausted.value());
  EXPECT_FALSE(view.state->isScanning.value());
  EXPECT_EQ(logged("🔵 NFC: All retry attempts exhausted (3 tries). Presenting user options."), 1u);

  // Once exhausted, nothing starts on its own and no callback fires.
  advance(60);
  EXPECT_EQ(sessions->made.load(), 3);
  EXPECT_EQ(completed + wentBack + rescans, 0);
  EXPECT_FALSE(idleTimer->isDisabled());
}

// The first two sessions never find a tag, so only the 30-second timeout ends them.
TEST_F(ChipScanTest, ATimedOutReadCountsOnceAndSchedulesOneRetry) {
  sessions->silentSessions = 2;
  ScanChipView view = makeScreen();
  view.onAppear();
  waitForSessions(1);
  services.drainMainQueue();
  EXPECT_EQ(status(view), "Polling for tag...");
  // The idle timer stays disabled while polling and is re-enabled after the timeout.
  EXPECT_TRUE(idleTimer->isDisabled());

  // At 30 s nothing has counted yet. By 31 s the timeout has fired, counted once and scheduled the
  // 1.5-second retry.
  advance(30);
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(status(view), "Polling for tag...");

  advance(1);
  waitForTimeouts(1);
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(status(view), "Retrying in 1s...");
  EXPECT_FALSE(view.state->isScanning.value());
  EXPECT_FALSE(idleTimer->isDisabled());
  EXPECT_EQ(logged("🔵 NFC: Timeout on attempt 1, retrying in 1.500000 seconds..."), 1u);
  const auto kit = kitLog();
  EXPECT_EQ(std::count(kit.begin(), kit.end(), "NFC scan timeout after 30 seconds, automatically retrying..."), 1);

  // The second session is still inside its own 30 s after 10 more seconds. The count therefore
  // stays 1 and no blocked duplicate is logged.
  advance(1.5);
  waitForSessions(2);
  // No second retry waits behind the first one.
  advance(10);
  EXPECT_EQ(sessions->made.load(), 2);
  EXPECT_EQ(logged("⚠️ NFC: Blocking duplicate asyncFunction call - retry already in progress"), 0u);
  EXPECT_EQ(count(), 1);
}

// The third session is a real chip session that fails on the MAC fault. The series ends as two
// timeouts plus one failure, after delays of 1.5 and 3 s.
TEST_F(ChipScanTest, TwoTimeoutsAndAFailureEndExhaustedAndStayThere) {
  sessions->silentSessions = 2;
  sessions->chip().faults().wrongResponseMac = true;
  ScanChipView view = makeScreen();
  view.onAppear();
  waitForSessions(1);
  advance(31);
  waitForTimeouts(1);
  EXPECT_EQ(count(), 1);
  advance(1.5);
  waitForSessions(2);
  advance(31);
  waitForTimeouts(2);
  EXPECT_EQ(count(), 2);
  EXPECT_EQ(status(view), "Retrying in 3s...");
  advance(3);
  waitForSessions(3);
  waitForReadsToEnd();
  EXPECT_EQ(count(), 3);
  EXPECT_EQ(status(view), exhausted);
  EXPECT_TRUE(view.state->attemptsExhausted.value());

  // 120 s later the exhausted state holds and no session is made.
  advance(120);
  EXPECT_EQ(count(), 3);
  EXPECT_EQ(sessions->made.load(), 3);
  EXPECT_EQ(status(view), exhausted);
  EXPECT_TRUE(view.state->attemptsExhausted.value());
}

// Changes one document-number character and recomputes its check digit. It also recomputes the
// composite check digit over the document number, birth date, expiry and optional fields with
// their digits. The MRZ stays valid, so a key is derived, but that key does not match the chip's.
TEST_F(ChipScanTest, ARejectedKeySendsTheFlowBackToThePageCaptureWithoutCounting) {
  const std::string& mrz = testing::TestPassport::specimenMrz();
  std::string wrongLine2 = mrz.substr(44, 44);
  wrongLine2[8] = 'D';  // another document number; the check digit must follow
  wrongLine2[9] = static_cast<char>('0' + calculateCheckDigit(wrongLine2.substr(0, 9)));
  std::string wrongComposite = wrongLine2.substr(0, 10) + wrongLine2.substr(13, 7) + wrongLine2.substr(21, 22);
  wrongLine2[43] = static_cast<char>('0' + calculateCheckDigit(wrongComposite));

  struct Case {
    bool withRescan;
    int rescans;
    int wentBack;
  };
  // When onRescanPage is set, the rejection goes there. Without it, the screen falls back to the
  // back callback.
  for (const Case& c : {Case{true, 1, 0}, Case{false, 0, 1}}) {
    Passport::shared().setPassportMRZData(MRZLineOrder::parsePassportMRZWithLineOrder(mrz.substr(0, 44), wrongLine2));
    ASSERT_TRUE(Passport::shared().passportMRZData()->mrzKeyForRFID());
    rescans = wentBack = 0;
    ScanChipView view = makeScreen(c.withRescan);
    view.onAppear();
    runMainUntil([&] { return rescans + wentBack > 0; });
    waitForReadsToEnd();
    EXPECT_EQ(rescans, c.rescans);
    EXPECT_EQ(wentBack, c.wentBack);
    // A rejected key is not counted as a retry, and it clears both the MRZ data and the passport
    // scan.
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(Passport::shared().passportMRZData());
    EXPECT_EQ(Passport::shared().passportScan(), nullptr);
    EXPECT_EQ(logged("❌ NFC: Invalid MRZ key detected. Going back to passport scanning."), 1u);
    advance(60);
    EXPECT_EQ(rescans + wentBack, 1);
    // Leaving and clearing the captured logs let the next case expect its own single log line.
    view.onDisappear();
    logs.clear();
  }
}

// Missing MRZ data sends the flow back before any session is made. The retry guard must be free
// afterwards.
TEST_F(ChipScanTest, MissingMRZDataSendsTheFlowBackAndFreesTheGuard) {
  Passport::shared().setPassportMRZData(std::nullopt);
  ScanChipView view = makeScreen();
  view.onAppear();
  services.drainMainQueue();
  EXPECT_EQ(rescans, 1);
  EXPECT_EQ(sessions->made.load(), 0);
  EXPECT_EQ(count(), 0);
  // Released again at once so the guard is not left held.
  EXPECT_TRUE(ScanChipView::retryGuard().tryAcquire());
  ScanChipView::retryGuard().release();
}

// With NFC off, the screen completes without a session, keeps its starting status, and never
// disables the idle timer.
TEST_F(ChipScanTest, ADeviceWithoutNFCSkipsTheStepSilently) {
  platform::Services::current().setNfcAvailability(
      std::make_shared<platform::nfc::NfcAvailability>(platform::nfc::NfcAvailability::Mode::off, nullptr));
  ScanChipView view = makeScreen();
  view.onAppear();
  services.drainMainQueue();
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(sessions->made.load(), 0);
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(status(view), "Starting scan (attempt 1)");
  EXPECT_EQ(logged("🔵 NFC: Device idle timer disabled for scanning"), 0u);
  advance(60);
  EXPECT_EQ(completed, 1);
}

// Leaving cancels the polling read and its timeout. The status keeps its last value because
// nothing is written after leaving.
TEST_F(ChipScanTest, LeavingDuringAReadCancelsItsReadAndWatchdogSilently) {
  sessions->silentSessions = 5;
  ScanChipView view = makeScreen();
  view.onAppear();
  waitForSessions(1);
  services.drainMainQueue();
  view.onDisappear();
  waitForReadsToEnd();
  EXPECT_FALSE(idleTimer->isDisabled());
  EXPECT_EQ(status(view), "Polling for tag...");  // no write after leaving

  advance(120);
  EXPECT_EQ(sessions->made.load(), 1);
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(completed + wentBack + rescans, 0);
  // The guard is free for the next screen.
  EXPECT_TRUE(ScanChipView::retryGuard().tryAcquire());
  ScanChipView::retryGuard().release();
}

// The MAC fault gives count 1 and a pending retry. Leaving must drop that retry, so no second
// session starts.
TEST_F(ChipScanTest, LeavingWhileARetryWaitsCancelsTheRetry) {
  sessions->chip().faults().wrongResponseMac = true;
  ScanChipView view = makeScreen();
  view.onAppear();
  waitForSessions(1);
  waitForReadsToEnd();
  EXPECT_EQ(status(view), "Retrying in 1s...");
  view.onDisappear();
  advance(60);
  EXPECT_EQ(sessions->made.load(), 1);
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(completed + wentBack + rescans, 0);
}

// Setting the count to 2 makes the first failure the third, so one session exhausts the series.
// manualRetry resets the count to 0, and the next read logs as attempt 1/3.
TEST_F(ChipScanTest, TryNFCAgainAfterExhaustionStartsANewSeries) {
  sessions->chip().faults().wrongResponseMac = true;
  Passport::shared().setNfcRetryCount(2);
  ScanChipView view = makeScreen();
  view.onAppear();
  waitForSessions(1);
  waitForReadsToEnd();
  ASSERT_EQ(status(view), exhausted);

  sessions->chip().faults().wrongResponseMac = false;
  view.manualRetry();
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(status(view), "Retrying...");
  EXPECT_FALSE(view.state->attemptsExhausted.value());
  runMainUntil([&] { return completed == 1; });
  EXPECT_EQ(logged("🔵 NFC: ScanChipView.asyncFunction() - Starting NFC attempt 1/3"), 1u);
  EXPECT_EQ(status(view), "Tag read successfully");
}

// The second onAppear is logged and ignored because the static started flag is already set.
TEST_F(ChipScanTest, AppearingTwiceStartsOneAttempt) {
  sessions->silentSessions = 5;
  ScanChipView view = makeScreen();
  view.onAppear();
  view.onAppear();
  waitForSessions(1);
  advance(0.5);
  EXPECT_EQ(sessions->made.load(), 1);
  EXPECT_EQ(logged("⚠️ NFC: onAppear called again (UIHostingController), but NFC already started - ignoring"), 1u);
  EXPECT_TRUE(ScanChipView::nfcStarted());
}

// resetNFCState runs while the first read is still polling, and a second screen takes the guard.
// When a read's end is then logged, the guard must stay held. second.asyncFunction() then starts
// no third session.
TEST_F(ChipScanTest, AReleaseAfterAResetLeavesTheNewerHoldInPlace) {
  sessions->silentSessions = 5;
  ScanChipView first = makeScreen();
  first.onAppear();
  waitForSessions(1);
  // The flow resets while the first read still ends; a new screen's attempt takes the guard.
  ScanChipView::resetNFCState();
  ScanChipView second = makeScreen();
  second.onAppear();
  waitForSessions(2);
  runMainUntil([&] { return logged("🔵 NFC: Device idle timer re-enabled after scan completion") == 1; });
  EXPECT_FALSE(ScanChipView::retryGuard().tryAcquire());
  second.asyncFunction();
  EXPECT_EQ(sessions->made.load(), 2);
}

// The first session's begin() waits for the test, so its read is still in flight
// after a cancel; later sessions are those of the virtual chip.
class HeldFirstSession : public platform::TagReaderSessionProvider {
 public:
  // Keeps the fixture's ChipSessions for every session after the first.
  explicit HeldFirstSession(std::shared_ptr<ChipSessions> chip) : chip_(std::move(chip)) {}
  // Opens the gate on destruction so a begin() still waiting is released even if the test never
  // called open().
  ~HeldFirstSession() override { open(); }

  bool readingAvailable() const override { return true; }
  std::shared_ptr<platform::TagReaderSession> makeSession(
      std::weak_ptr<platform::TagReaderSessionDelegate> delegate) override {
    // exchange returns the old value, so only the first call sees false and gets the Held session.
    // That session bypasses ChipSessions and is not counted in its made.
    if (held.exchange(true)) return chip_->makeSession(std::move(delegate));
    // Posts an empty block, as ChipSessions does, to wake a test waiting on the main queue.
    platform::Services::current().mainQueue()->async([] {});
    return std::make_shared<Held>(opened_);
  }
  void finishReports() override { chip_->finishReports(); }
  void open() {
    // The flag makes open() idempotent, since setting a promise's value twice throws
    // std::future_error.
    if (!isOpen_.exchange(true)) gate_.set_value();
  }

  std::atomic<bool> held{false};

 private:
  struct Held : SilentSession {
    explicit Held(std::shared_future<void> gate) : opened(std::move(gate)) {}
    // Blocks the session's begin() until the gate opens, so the read stays in flight.
    void begin() override { opened.wait(); }
    std::shared_future<void> opened;
  };
  std::shared_ptr<ChipSessions> chip_;
  std::promise<void> gate_;
  // Declared after gate_, so the promise exists when its future is taken.
  std::shared_future<void> opened_ = gate_.get_future().share();
  std::atomic<bool> isOpen_{false};
};

TEST_F(ChipScanTest, ANewScreenKeptOutByALeftScreensReadStartsWhenThatReadEnds) {
  auto held = std::make_shared<HeldFirstSession>(sessions);
  const auto reader = std::make_shared<PassportReader>(std::nullopt, held);
  ScanChipView first([this] { ++completed; }, [this] { ++wentBack; }, nullptr, "", reader);
  first.onAppear();
  runMainUntil([&] { return held->held.load(); });
  services.drainMainQueue();
  first.onDisappear();  // cancels the read; its worker has not given the guard back yet
  ScanChipView second([this] { ++completed; }, [this] { ++wentBack; }, nullptr, "", reader);
  // The second screen shares the reader and is turned away by the guard still held by the first
  // read. It logs the block and keeps its Idle status.
  second.onAppear();
  services.drainMainQueue();
  EXPECT_EQ(logged("⚠️ NFC: Blocking duplicate asyncFunction call - retry already in progress"), 1u);
  EXPECT_EQ(status(second), "Idle");

  // Opening the gate lets the first read end and free the guard. The second screen's attempt then
  // starts, and a second "Creating Task" line appears.
  held->open();
  waitForReadsToEnd();
  services.drainMainQueue();
  ASSERT_EQ(logged("🔵 NFC: Creating Task to run RFID scan..."), 2u) << "the second screen's attempt ran";
  runMainUntil([&] { return completed == 1; });
  waitForReadsToEnd();
  EXPECT_EQ(status(second), "Tag read successfully");
  // The left screen's status is never updated after onDisappear.
  EXPECT_EQ(status(first), "Polling for tag...");
  EXPECT_EQ(count(), 0);
  // Only the second screen's session went through ChipSessions, so made counts 1.
  EXPECT_EQ(sessions->made.load(), 1);
}

// The extra call during a running read is dropped. When the timeout frees the guard, only the
// series' own scheduled retry starts a read.
TEST_F(ChipScanTest, ADuplicateWithinTheRunningSeriesIsDroppedNotKeptForLater) {
  sessions->silentSessions = 5;
  ScanChipView view = makeScreen();
  view.onAppear();
  waitForSessions(1);
  view.asyncFunction();  // turned away by the series' own read
  advance(31);           // the watchdog ends that read
  waitForTimeouts(1);
  services.drainMainQueue();
  EXPECT_EQ(logged("🔵 NFC: Creating Task to run RFID scan..."), 1u) << "nothing ran when the guard freed";
  EXPECT_EQ(status(view), "Retrying in 1s...");
  advance(1.5);
  waitForSessions(2);
  EXPECT_EQ(logged("🔵 NFC: Creating Task to run RFID scan..."), 2u);
}

}  // namespace
}  // namespace Quellora::test
