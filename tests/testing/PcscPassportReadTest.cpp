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
  if (!pcscToolsInstalled()) SKIP_WITHOUT_PCSC(kPcscToolsMissing);
  TestPassport passport = TestPassport::make(TestPassport::specimenMrz());
  auto chip = passport.chip();
  VirtualCardOnPcscd card(*chip);
  if (!card.unavailable().empty()) SKIP_WITHOUT_PCSC(card.unavailable());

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
  EXPECT_GT(card.link().commandsServed(), 20u);
}

}  // namespace
}  // namespace Quellora::testing
