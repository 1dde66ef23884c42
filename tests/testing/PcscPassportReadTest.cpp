#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "PcscdHarness.h"
#include "chip/access/PassportReader.h"
#include "platform/nfc/PcscSessionProvider.h"
#include "testing/support/TemporaryFolder.h"
#include "testing/virtual_chip/TestPassport.h"

namespace Quellora::testing {
namespace {

// The whole read through pcscd, with the virtual chip in vpcd's reader.
TEST(PcscPassportRead, ReadsTheVirtualPassportThroughPcscd) {
  if (!std::filesystem::exists(kPcscd) || !std::filesystem::exists(kVpcdDriver)) {
    SKIP_WITHOUT_PCSC("pcscd or vsmartcard-vpcd is not installed (scripts/setup-deps installs both)");
  }
  PcscdLock exclusive;
  TestPassport passport = TestPassport::make(TestPassport::specimenMrz());
  auto chip = passport.chip();
  VpcdLink link(*chip);
  OwnPcscd daemon;
  if (!link.connect()) {
    ASSERT_TRUE(daemon.start());
    if (!connectWithin(link, std::chrono::seconds(10))) SKIP_WITHOUT_PCSC("pcscd started but vpcd did not listen");
  }
  ServingThread server(link);

  TemporaryFolder folder("quellora-pcsc");
  auto masterList = folder.path() / "masterlist.pem";
  std::ofstream(masterList) << passport.masterListPem();
  auto sessions = std::make_shared<platform::PcscSessionProvider>();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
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
  EXPECT_GT(link.commandsServed(), 20u);
}

}  // namespace
}  // namespace Quellora::testing
