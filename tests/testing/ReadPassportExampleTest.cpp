/*
 * Runs the example program named by QUELLORA_READ_PASSPORT_EXAMPLE against the virtual passport
 * through pcscd. It checks the printed report: the holder name, chip authentication and the three
 * document checks. A second run with a wrong MRZ key must exit with status 1 and report the failed
 * read.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "PcscdHarness.h"
#include "testing/support/ProgramRun.h"
#include "testing/support/TemporaryFolder.h"
#include "testing/virtual_chip/TestPassport.h"

namespace Quellora::testing {
namespace {

// The README's example program reads the virtual passport through pcscd.
TEST(ReadPassportExample, ReadsTheVirtualPassportThroughPcscd) {
  if (!pcscToolsInstalled()) SKIP_WITHOUT_PCSC(kPcscToolsMissing);
  TestPassport passport = TestPassport::make(TestPassport::specimenMrz());
  auto chip = passport.chip();
  VirtualCardOnPcscd card(*chip);
  if (!card.unavailable().empty()) SKIP_WITHOUT_PCSC(card.unavailable());

  TemporaryFolder folder("quellora-example");
  const auto masterList = folder.path() / "masterlist.pem";
  std::ofstream(masterList) << passport.masterListPem();
  const std::string program = QUELLORA_READ_PASSPORT_EXAMPLE;
  ProgramRun found{};
  // pcscd lists vpcd's reader a little after it starts.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Arguments are single-quoted for the shell, since an MRZ key can hold '<'. The program is rerun
  // while it still finds no reader, for up to 10 seconds.
  do {
    found = runProgram("'" + program + "' '" + passport.mrzKey() + "' '" + masterList.string() + "'");
  } while (found.output.find("no PC/SC reader") != std::string::npos && std::chrono::steady_clock::now() < deadline);

  EXPECT_EQ(found.status, 0) << found.output;
  EXPECT_NE(found.output.find("holder          ERIKSSON, ANNA MARIA\n"), std::string::npos) << found.output;
  EXPECT_NE(found.output.find("chip auth       success\n"), std::string::npos) << found.output;
  EXPECT_NE(found.output.find("signer chain    yes\nSOD signature   yes\nhashes match    yes\n"), std::string::npos)
      << found.output;

  // No retry here, because the reader was already listed by the first run; no master list is
  // passed.
  const ProgramRun wrongKey = runProgram("'" + program + "' 'L898902C<369080619406236'");
  EXPECT_EQ(wrongKey.status, 1) << wrongKey.output;
  EXPECT_NE(wrongKey.output.find("read failed: "), std::string::npos) << wrongKey.output;
}

}  // namespace
}  // namespace Quellora::testing
