/*
 * Hosts ScanChipView in a ScreenHost through flowScreen, which builds the screen without a reader.
 * The read still goes through the fixture's ChipSessions, since waitForSessions counts its
 * sessions. Building the host starts the read with no explicit onAppear. Tests then step the main
 * queue and clock and call host.update() before reading the layout. The checks cover the stored
 * chip model's signature results against a master list written to the services home, the spinner,
 * status and choice buttons as retries run out, and that no captured output contains the MRZ key
 * or the specimen's names.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "ChipScanFixture.h"
#include "chip/lds/NFCPassportModel.h"
#include "platform/log/OSLog.h"
#include "platform/ui/ScreenHost.h"
#include "tests/platform_ui/SpinnerProbe.h"

namespace Quellora::test {
namespace {

using namespace platform::ui;

class ChipScanScreenTest : public ChipScanTest {
 protected:
  // The flow's screen: its callbacks and the default reader.
  ScanChipView flowScreen() {
    // No reader is passed, so the screen makes its own.
    ScanChipView view([this] { ++completed; }, [this] { ++wentBack; }, nullptr);
    view.onRescanPage = [this] { ++rescans; };
    return view;
  }
  void writeMasterList(const std::string& pem) { std::ofstream(services.home() / "masterlist.pem") << pem; }
  // kitLog drains the main queue first, so warnings posted there are counted.
  size_t masterListWarnings() {
    size_t found = 0;
    for (const auto& line : kitLog()) found += line.find("without a master list") != std::string::npos;
    return found;
  }
};

// With the specimen's master list, the signature chain and the data hashes both pass, and no
// "without a master list" warning is logged.
TEST_F(ChipScanScreenTest, ReadsTheTestPassportThroughTheScreenWithTheHostMasterList) {
  writeMasterList(ChipSessions::specimen().masterListPem());
  ScreenHost host{View(flowScreen())};
  runMainUntil([&] { return completed == 1; });
  waitForReadsToEnd();
  host.update();

  const auto model = Passport::shared().passportRFIDData();
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->documentNumber(), "L898902C3");
  EXPECT_TRUE(model->passportCorrectlySigned());
  EXPECT_TRUE(model->passportDataNotTampered());
  EXPECT_EQ(host.find(byText("Tag read successfully")).count(), 1u);
  EXPECT_EQ(host.find(byId("scanSpinner")).count(), 0u);
  EXPECT_EQ(masterListWarnings(), 0u);
}

// Without a list the chain cannot pass, yet the data hashes still check. The missing list is
// warned about once.
TEST_F(ChipScanScreenTest, WithoutAMasterListTheReadWarnsThatTheSignerChainWasNotChecked) {
  ScreenHost host{View(flowScreen())};
  runMainUntil([&] { return completed == 1; });
  const auto model = Passport::shared().passportRFIDData();
  ASSERT_NE(model, nullptr);
  EXPECT_FALSE(model->passportCorrectlySigned());
  EXPECT_TRUE(model->passportDataNotTampered());
  EXPECT_EQ(masterListWarnings(), 1u);
}

// An unreadable list fails the chain and records errors. The "without a master list" warning stays
// off because a list file exists.
TEST_F(ChipScanScreenTest, AnUnreadableMasterListFailsTheChainCheckAndIsRecorded) {
  writeMasterList("not a certificate\n");
  ScreenHost host{View(flowScreen())};
  runMainUntil([&] { return completed == 1; });
  const auto model = Passport::shared().passportRFIDData();
  ASSERT_NE(model, nullptr);
  EXPECT_FALSE(model->passportCorrectlySigned());
  EXPECT_FALSE(model->verificationErrors().empty());
  EXPECT_EQ(masterListWarnings(), 0u);
}

// Starting at count 1, the silent first session times out at count 2 with a 3-second delay. The
// second session fails on the MAC fault, reaching 3 and exhaustion.
TEST_F(ChipScanScreenTest, ShowsTheSpinnerWhileReadingAndTheChoiceOnceExhausted) {
  sessions->silentSessions = 1;
  sessions->chip().faults().wrongResponseMac = true;
  Passport::shared().setNfcRetryCount(1);
  ScreenHost host{View(flowScreen()), {.insets = EdgeInsets{59, 0, 34, 0}}};
  waitForSessions(1);
  host.update();
  EXPECT_EQ(host.find(byId("scanSpinner")).count(), 1u);
  EXPECT_EQ(host.find(byText("Polling for tag...")).count(), 1u);
  EXPECT_EQ(host.find(byId("tryNfcAgain")).count(), 0u);
  // The header starts 16 below the top inset.
  EXPECT_NEAR(std::min(host.find(byText("Scan Passport Chip")).one().frame().origin.y,
                       host.find(byId("backButton")).one().frame().origin.y),
              75, 0.5);

  host.advance(31);
  waitForTimeouts(1);
  host.update();
  EXPECT_EQ(host.find(byText("Retrying in 3s...")).count(), 1u);
  EXPECT_EQ(host.find(byId("scanSpinner")).count(), 0u);

  host.advance(3);
  waitForSessions(2);
  waitForReadsToEnd();
  host.update();
  EXPECT_EQ(host.find(byText("All retries exhausted. Try again or Continue.")).one().foreground(), Color::red());
  EXPECT_EQ(host.find(byId("scanSpinner")).count(), 0u);
  ASSERT_EQ(host.find(byText("Try NFC Again")).count(), 1u);

  // Continue completes the flow. Try NFC Again then resets the count and reads successfully, which
  // hides the button.
  host.tap(host.find(byText("Continue")).one());
  EXPECT_EQ(completed, 1);

  sessions->chip().faults().wrongResponseMac = false;
  host.tap(host.find(byText("Try NFC Again")).one());
  EXPECT_EQ(count(), 0);
  runMainUntil([&] { return completed == 2; });
  host.update();
  EXPECT_EQ(host.find(byText("Tag read successfully")).count(), 1u);
  EXPECT_EQ(host.find(byText("Try NFC Again")).count(), 0u);
}

// Turns on every debug category and captures stdout over three runs: a good read, a rejected key,
// and a missing key. The rejected key clears the MRZ data, so the third appear finds none.
TEST_F(ChipScanScreenTest, NoLogLineCarriesTheMRZKeyOrAName) {
  const std::string previousDebug = platform::OSLog::setDebugCategories("all");
  ::testing::internal::CaptureStdout();
  {
    ScanChipView view = flowScreen();
    view.onAppear();
    runMainUntil([&] { return completed == 1; });
    waitForReadsToEnd();
    view.onDisappear();
    // A rejected key and a missing one.
    std::string line2 = testing::TestPassport::specimenMrz().substr(44, 44);
    line2[8] = 'D';
    line2[9] = static_cast<char>('0' + calculateCheckDigit(line2.substr(0, 9)));
    line2[43] = static_cast<char>('0' + calculateCheckDigit(line2.substr(0, 10) + line2.substr(13, 7) + line2.substr(21, 22)));
    Passport::shared().setPassportMRZData(
        MRZLineOrder::parsePassportMRZWithLineOrder(testing::TestPassport::specimenMrz().substr(0, 44), line2));
    view.onAppear();
    runMainUntil([&] { return rescans == 1; });
    waitForReadsToEnd();
    view.onDisappear();
    view.onAppear();
    runMainUntil([&] { return rescans == 2; });
  }
  const std::string out = ::testing::internal::GetCapturedStdout();
  // Restores the debug categories the test changed.
  platform::OSLog::setDebugCategories(previousDebug);

  std::vector<std::string> lines;
  for (const auto& record : logs.records()) lines.push_back(record.message);
  for (const auto& entry : LogManager::shared().logs()) lines.push_back(entry.message);
  lines.push_back(out);
  // Asserted first to prove stdout was captured, so an empty capture cannot pass the search below.
  ASSERT_NE(out.find("MRZ key present"), std::string::npos);
  const std::string key = testing::TestPassport::mrzKeyOf(testing::TestPassport::specimenMrz());
  for (const std::string& secret : {key, std::string("ERIKSSON"), std::string("ANNA")}) {
    for (const auto& line : lines) EXPECT_EQ(line.find(secret), std::string::npos) << secret << " in: " << line.substr(0, 300);
  }
}

// The host lives in an inner scope, so it is gone before the test leaves the screen and waits for
// the polling read to end.
TEST_F(ChipScanScreenTest, APollingReadShowsTheSpinnerAboveItsStatus) {
  sessions->silentSessions = 5;
  ScanChipView view = makeScreen();
  {
    ScreenHost host{View(view)};
    waitForSessions(1);
    services.drainMainQueue();
    host.update();
    ASSERT_EQ(host.find(byText("Polling for tag...")).count(), 1u);
    // The back button sits 20 points from the left edge.
    EXPECT_NEAR(host.find(byId("backButton")).one().frame().origin.x, 20, 1e-6) << host.dump();
    const NodeRef spinner = host.find(byId("scanSpinner")).one();
    EXPECT_LT(spinner.frame().origin.y, host.find(byText("Polling for tag...")).one().frame().origin.y);
    // The default spinner: gray spokes on the page's gradient.
    const auto probe = probeSpinner(host, spinner, *Color::system("systemGray").components());
    EXPECT_EQ(probe.spokesDrawn, 8);
    EXPECT_LT(probe.headDistance, 0.35);
  }
  view.onDisappear();
  waitForReadsToEnd();
}

}  // namespace
}  // namespace Quellora::test
