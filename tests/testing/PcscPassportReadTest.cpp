/*
 * Reads the virtual passport end to end through the machine's pcscd, with the chip served over
 * vpcd. One test expects a full read in which every authentication and signature check passes. The
 * other test makes every protected answer fail its check and then runs three failed reads. It
 * compares the process's thread count before and after each read, destroying the reader and
 * session provider in between.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "PcscdHarness.h"
#include "chip/access/PassportReader.h"
#include "chip/base/ZUDIvevaravIrarazError.h"
#include "platform/nfc/PcscSessionProvider.h"
#include "testing/support/TemporaryFolder.h"
#include "testing/virtual_chip/TestPassport.h"

namespace Quellora::testing {
namespace {

// The whole read through pcscd, with the virtual chip in vpcd's reader.
TEST(PcscPassportRead, ReadsTheVirtualPassportThroughPcscd) {
  if (!pcscToolsInstalled()) SKIP_WITHOUT_PCSC(kPcscToolsMissing);
  TestPassport passport = TestPassport::make(TestPassport::specimenMrz());
  auto chip = passport.chip();
  // The card holds the pcscd lock, the daemon if one had to be started, and the serving thread
  // until the test ends.
  VirtualCardOnPcscd card(*chip);
  if (!card.unavailable().empty()) SKIP_WITHOUT_PCSC(card.unavailable());

  TemporaryFolder folder("quellora-pcsc");
  auto masterList = folder.path() / "masterlist.pem";
  // The passport's master list is written as PEM so the reader can check the document signer's
  // chain.
  std::ofstream(masterList) << passport.masterListPem();
  auto sessions = std::make_shared<platform::PcscSessionProvider>();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // pcscd lists vpcd's reader some time after it comes up, so availability is polled every 50 ms
  // for up to 10 seconds.
  while (!sessions->readingAvailable() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(sessions->readingAvailable()) << "pcscd lists no reader";

  PassportReader reader(masterList, sessions);
  auto model = reader.readPassport(passport.mrzKey());
  EXPECT_EQ(model->PACEStatus(), PassportAuthenticationStatus::success);
  EXPECT_EQ(model->chipAuthenticationStatus(), PassportAuthenticationStatus::success);
  EXPECT_TRUE(model->activeAuthenticationPassed());
  EXPECT_TRUE(model->documentSigningCertificateVerified());
  EXPECT_TRUE(model->passportCorrectlySigned());
  EXPECT_TRUE(model->passportDataNotTampered());
  EXPECT_EQ(model->lastName(), "ERIKSSON");
  // More than 20 commands served by the link shows that the read really went through vpcd.
  EXPECT_GT(card.link().commandsServed(), 20u);
}

// Counts the entries of /proc/self/task, one per thread of this process, which ties it to Linux.
size_t threadCount() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

// Failed reads over pcscd leave no thread of theirs behind once the reader and
// its session provider are gone: nothing of a read runs on into the exit.
TEST(PcscPassportRead, FailedReadsLeaveNoThreadBehind) {
  if (!std::filesystem::exists(kPcscd) || !std::filesystem::exists(kVpcdDriver)) {
    GTEST_SKIP() << "pcscd or vsmartcard-vpcd is not installed (scripts/setup-deps installs both)";
  }
  // Taken first, so it is released last: locals are destroyed in reverse order, which stops the
  // serving thread and then the test's own pcscd before the lock goes.
  PcscdLock exclusive;
  TestPassport passport = TestPassport::make(TestPassport::specimenMrz());
  auto chip = passport.chip();
  chip->faults().missingStatusObject = true;  // every protected answer fails its check
  VpcdLink link(*chip);
  OwnPcscd daemon;
  // When vpcd already accepts a connection, the running pcscd is used; otherwise this test starts
  // its own.
  if (!link.connect()) {
    ASSERT_TRUE(daemon.start());
    if (!connectWithin(link, std::chrono::seconds(10))) GTEST_SKIP() << "pcscd started but vpcd did not listen";
  }
  ServingThread server(link);
  {
    // A first provider in its own scope waits for the reader and is destroyed before the baseline
    // is taken, so its threads are not counted.
    auto sessions = std::make_shared<platform::PcscSessionProvider>();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!sessions->readingAvailable() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(sessions->readingAvailable()) << "pcscd lists no reader";
  }

  // The baseline already includes the serving thread, so only threads left behind by the reads
  // change the count.
  const size_t before = threadCount();
  for (int run = 0; run < 3; ++run) {
    auto sessions = std::make_shared<platform::PcscSessionProvider>();
    std::optional<ZUDIvevaravIrarazError::Kind> failure;
    {
      // Passes no master list, and the inner scope makes the reader destroyed before its session
      // provider is reset below.
      PassportReader reader(std::nullopt, sessions);
      try {
        reader.readPassport(passport.mrzKey());
      } catch (const ZUDIvevaravIrarazError& error) {
        failure = error.kind();
      }
    }
    sessions.reset();
    // The spoilt answers must end each read with this error kind, and the count must be back at
    // the baseline after every run, not only the first.
    EXPECT_EQ(failure, ZUDIvevaravIrarazError::Kind::MissingMandatoryFields) << "run " << run;
    EXPECT_EQ(threadCount(), before) << "run " << run;
  }
}

}  // namespace
}  // namespace Quellora::testing
