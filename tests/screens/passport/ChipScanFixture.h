#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chip/access/PassportReader.h"
#include "documents/MRZLineOrder.h"
#include "documents/Passport.h"
#include "platform/Services.h"
#include "platform/foundation/Console.h"
#include "platform/device/IdleTimer.h"
#include "platform/nfc/InProcessSessionProvider.h"
#include "platform/nfc/NfcAvailability.h"
#include "quellora/AppConstants.h"
#include "quellora/LogManager.h"
#include "screens/passport/ChipScanLog.h"
#include "screens/passport/ScanChipView.h"
#include "testing/support/LogCapture.h"
#include "testing/support/TestServices.h"
#include "testing/support/VirtualChipTag.h"
#include "testing/virtual_chip/TestPassport.h"

namespace Quellora::test {

// A session that never finds a tag: only cancelScan() ends its read.
class SilentSession : public platform::TagReaderSession {
 public:
  std::string alertMessage() const override { return message_; }
  void setAlertMessage(const std::string& message) override { message_ = message; }
  void begin() override {}
  void invalidate() override {}
  void invalidate(const std::string&) override {}
  void connect(const std::shared_ptr<platform::Iso7816Tag>&) override {}

 private:
  std::string message_;
};

// The virtual chip of the ICAO specimen passport, behind sessions of which the
// first `silentSessions` never present it. Counts the sessions made.
class ChipSessions : public platform::TagReaderSessionProvider {
 public:
  ChipSessions()
      : chip_(specimen().chip()),
        chipSessions_(std::make_shared<platform::InProcessSessionProvider>(
            [chip = chip_] { return std::make_shared<testing::VirtualChipTag>(chip); })) {}

  static const testing::TestPassport& specimen() {
    static const testing::TestPassport passport = testing::TestPassport::make(testing::TestPassport::specimenMrz());
    return passport;
  }

  bool readingAvailable() const override { return true; }
  std::shared_ptr<platform::TagReaderSession> makeSession(
      std::weak_ptr<platform::TagReaderSessionDelegate> delegate) override {
    const int number = ++made;
    // Wakes a test waiting on the main queue for the session.
    platform::Services::current().mainQueue()->async([] {});
    if (number <= silentSessions) return std::make_shared<SilentSession>();
    return chipSessions_->makeSession(std::move(delegate));
  }
  void finishReports() override { chipSessions_->finishReports(); }

  testing::VirtualChip& chip() { return *chip_; }

  std::atomic<int> made{0};
  std::atomic<int> silentSessions{0};

 private:
  std::shared_ptr<testing::VirtualChip> chip_;
  std::shared_ptr<platform::InProcessSessionProvider> chipSessions_;
};

// Test services, the virtual chip as the platform's NFC, the specimen's MRZ in
// the shared passport record, and the console lines' system-log copies.
class ChipScanTest : public ::testing::Test {
 protected:
  ChipScanTest() : sessions(std::make_shared<ChipSessions>()) {
    AppConstants::resetForTesting();
    LogManager::resetForTesting();
    services.clock();  // installed by TestServices
    platform::Services::current().setIdleTimer(idleTimer);
    platform::Services::current().setNfcAvailability(
        std::make_shared<platform::nfc::NfcAvailability>(platform::nfc::NfcAvailability::Mode::virtualChip, sessions));
    ScanChipView::resetNFCState();
    Passport& passport = Passport::shared();
    passport.setPassportMRZData(specimenMRZ());
    passport.setPassportRFIDData(nullptr);
    passport.resetNFCRetryCount();
    logs.clear();
  }

  ~ChipScanTest() override {
    ScanChipView::resetNFCState();
    waitForReadsToEnd();
    services.drainMainQueue();
    Passport::shared().setPassportMRZData(std::nullopt);
    Passport::shared().setPassportRFIDData(nullptr);
    Passport::shared().resetNFCRetryCount();
    LogManager::resetForTesting();
  }

  static PassportMRZData specimenMRZ() {
    const std::string& mrz = testing::TestPassport::specimenMrz();
    return MRZLineOrder::parsePassportMRZWithLineOrder(mrz.substr(0, 44), mrz.substr(44, 44));
  }

  // A screen over its own reader of the virtual chip, counting its callbacks.
  ScanChipView makeScreen(bool withRescan = true) {
    ScanChipView view([this] { ++completed; }, [this] { ++wentBack; }, nullptr, "",
                      std::make_shared<PassportReader>(std::nullopt, sessions));
    if (withRescan) view.onRescanPage = [this] { ++rescans; };
    return view;
  }

  std::vector<std::string> systemLog() const {
    return logs.messages(std::string(platform::systemLogCategory));
  }
  size_t logged(const std::string& line) const {
    const auto lines = systemLog();
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
  }
  // The kit log takes its entries on the main queue.
  std::vector<std::string> kitLog() {
    services.drainMainQueue();
    std::vector<std::string> lines;
    for (const auto& entry : LogManager::shared().logs())
      if (entry.source == "ScanChipView") lines.push_back(entry.message);
    return lines;
  }

  void runMainUntil(const std::function<bool()>& done) { services.mainQueue().runUntil(done); }
  // Every read that started has run its completion on the main queue.
  void waitForReadsToEnd() {
    runMainUntil([this] {
      return logged("🔵 NFC: Creating Task to run RFID scan...") ==
             logged("🔵 NFC: Device idle timer re-enabled after scan completion");
    });
  }
  // The timeout blocks of `count` timed-out reads have run, and their reads' ends.
  void waitForTimeouts(size_t count) {
    runMainUntil([this, count] { return logged("🔵 NFC: Device idle timer re-enabled after timeout") >= count; });
    waitForReadsToEnd();
  }
  // Then runs what the read queued before its session.
  void waitForSessions(int count) {
    runMainUntil([this, count] { return sessions->made.load() >= count; });
    services.drainMainQueue();
  }
  void advance(double seconds) {
    services.advance(std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(seconds)));
  }
  std::string status(const ScanChipView& view) const { return view.state->nfcStatus.value(); }
  int count() const { return Passport::shared().nfcRetryCount(); }

  testing::TestServices services;
  testing::LogCapture logs{""};
  std::shared_ptr<platform::IdleTimer> idleTimer = std::make_shared<platform::IdleTimer>();
  std::shared_ptr<ChipSessions> sessions;
  int completed = 0;
  int wentBack = 0;
  int rescans = 0;
};

}  // namespace Quellora::test
