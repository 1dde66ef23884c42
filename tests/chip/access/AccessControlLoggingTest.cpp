/*
 * Runs BAC, then PACE followed by chip authentication, against a test passport while private log
 * arguments are shown in clear. It checks that no line in the BAC, PACE or chipAuthentication
 * categories contains the MRZ key or any derived key, nonce or session key in hex. The secrets are
 * read back from the handlers and from the reader's secure messaging after each run, so the check
 * covers the values that run actually used.
 */
#include <gtest/gtest.h>

#include <vector>

#include "chip/access/BACHandler.h"
#include "chip/access/ChipAuthenticationHandler.h"
#include "chip/access/PACEHandler.h"
#include "chip/base/ChipLogger.h"
#include "chip/crypto/ByteUtils.h"
#include "tests/chip/access/AccessTestSupport.h"
#include "testing/support/LogCapture.h"
#include "testing/virtual_chip/ScriptedByteSource.h"

namespace Quellora {
namespace {

using testing::ChipSession;

// Shows private log arguments in clear while it lives, so that a logged secret shows.
class ClearLogs {
 public:
  // Making private data visible gives the check its meaning, since hidden arguments would not show
  // a secret even if one were logged; the destructor turns it back off for later tests.
  ClearLogs() { ChipLogger::setPrivateDataVisible(true); }
  ~ClearLogs() { ChipLogger::setPrivateDataVisible(false); }
};

// Every line of the access-control categories.
std::vector<std::string> accessControlLines(const testing::LogCapture& capture) {
  std::vector<std::string> lines;
  for (const char* category : {"BAC", "PACE", "chipAuthentication"}) {
    auto messages = capture.messages(category);
    lines.insert(lines.end(), messages.begin(), messages.end());
  }
  return lines;
}

void expectNotLogged(const std::vector<std::string>& lines, const std::vector<std::pair<std::string, Bytes>>& secrets,
                     const std::string& mrzKey) {
  // An ASSERT in a helper returns only from the helper; an empty capture stops here so a run that
  // logged nothing cannot pass.
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find(mrzKey), std::string::npos) << line;
    for (const auto& [name, secret] : secrets) {
      ASSERT_FALSE(secret.empty()) << name;
      // Each secret is searched in both hex forms binToHexRep gives, with and without its second
      // argument set.
      EXPECT_EQ(line.find(binToHexRep(secret)), std::string::npos) << name << ": " << line;
      EXPECT_EQ(line.find(binToHexRep(secret, true)), std::string::npos) << name << ": " << line;
    }
  }
}

TEST(AccessControlLoggingTest, BacLogsNoKeyNonceOrMrzKey) {
  ClearLogs clear;
  testing::LogCapture capture;
  ChipSession session;
  BACHandler handler(session.reader);
  handler.performBACAndGetSessionKeys(session.passport.mrzKey());
  // Taken after the run, so these are the session keys BAC installed on the reader.
  const auto& sm = *session.reader->secureMessaging();
  expectNotLogged(accessControlLines(capture),
                  {{"Kseed", handler.generateInitialKseed(session.passport.mrzKey())},
                   {"Kenc", handler.ksenc()},
                   {"Kmac", handler.ksmac()},
                   {"RND.IFD", handler.rnd_ifd()},
                   {"K.IFD", handler.kifd()},
                   {"KSenc", sm.ksenc()},
                   {"KSmac", sm.ksmac()}},
                  session.passport.mrzKey());
}

TEST(AccessControlLoggingTest, PaceAndChipAuthenticationLogNoKeyNonceOrMrzKey) {
  ClearLogs clear;
  testing::LogCapture capture;
  const Bytes nonce{0x3F, 0x00, 0xC4, 0xD3, 0x9D, 0x15, 0x3F, 0x2B, 0x2A, 0x21, 0x4A, 0x07, 0x8D, 0x89, 0x9B, 0x22};
  // The scripted source hands the chip this nonce as its random bytes, so the test knows the exact
  // value to search for.
  ChipSession session({}, std::make_shared<testing::ScriptedByteSource>(std::deque<Bytes>{nonce}));
  PACEHandler handler(session.cardAccess(), session.reader);
  handler.doPACE(session.passport.mrzKey());
  // Kept before chip authentication, which installs new secure messaging on the reader, so the
  // PACE session keys can still be checked afterwards.
  const auto paceSession = session.reader->secureMessaging();
  ChipAuthenticationHandler(DataGroup14(session.read(DataGroupId::DG14)), session.reader).doChipAuthentication();
  const auto& caSession = *session.reader->secureMessaging();
  expectNotLogged(accessControlLines(capture),
                  {{"K_pi", handler.paceKey()},
                   {"nonce", nonce},
                   {"PACE KSenc", paceSession->ksenc()},
                   {"PACE KSmac", paceSession->ksmac()},
                   {"CA KSenc", caSession.ksenc()},
                   {"CA KSmac", caSession.ksmac()}},
                  session.passport.mrzKey());
}

}  // namespace
}  // namespace Quellora
