/*
 * Checks that each auth screen's console lines reach the kit's console sink and not standard
 * output. The fixture swaps in a sink that collects every line under a mutex and puts the earlier
 * sink back when it is destroyed. Each case pushes a request, queues a biometric result and
 * captures stdout. It then runs the screen until all expected lines have reached the sink, and
 * requires that none of them were printed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Console.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/Views.h"
#include "quellora/AppNotificationState.h"
#include "quellora/ApprovalRequestTestingResponse.h"
#include "quellora/ApprovalView.h"
#include "quellora/AuthenticationRequestEntryView.h"
#include "quellora/QuelloraAuthenticationView.h"
#include "screens/auth/RequestScreen.h"
#include "tests/auth_screens/AuthScreensFixture.h"

namespace Quellora {
namespace {

using namespace platform::ui;

// The screens' console lines go through the kit's console, so a host that sends the
// kit's lines elsewhere (a log file) keeps them off its own standard output.
class ScreenConsoleLinesTest : public testing::AuthScreensFixture {
 protected:
  ScreenConsoleLinesTest()
      : before(platform::setConsoleSink([this](std::string_view line) {
          std::lock_guard lock(mutex);
          lines.emplace_back(line);
        })) {}
  ~ScreenConsoleLinesTest() override { platform::setConsoleSink(before); }

  // Only exact whole-line matches count, and the lock keeps the search from racing the sink.
  bool took(const std::string& line) {
    std::lock_guard lock(mutex);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  void pushRequest() {
    // If the send fails, ASSERT_TRUE returns from this helper early, so nothing is pushed.
    ASSERT_TRUE(ApprovalRequestTestingResponse::shared().sendApprovalRequest());
    pushed(ApprovalRequestTestingResponse::shared().approvalData().requestId);
  }

  std::mutex mutex;
  std::vector<std::string> lines;
  platform::ConsoleSink before;
};

TEST_F(ScreenConsoleLinesTest, TheAuthScreensWriteTheirLinesToTheKitsConsole) {
  struct Case {
    std::string name;
    std::function<View()> screen;
    std::vector<std::string> expected;
  };
  // Takes any outcome argument and drops it, because these cases check only console lines.
  const auto ignore = [](const auto&) {};
  const std::vector<Case> cases = {
      {"approval", [&] { return View(ApprovalView{ignore, [] {}}); },
       {"🚀 Quellora.ApprovalView appeared - FCM Flow"}},
      {"authentication request",
       [&] { return View(AuthenticationRequestEntryView{ignore, [] {}}); },
       {"🚀 Quellora.AuthenticationRequestEntryView appeared - FCM Flow",
        "📱 AuthenticationRequestRequestView: Starting authentication flow - triggering biometric authentication "
        "immediately"}},
      {"account authentication",
       [&] {
         return View(QuelloraAuthenticationView{
             {7, 9, "MEMBER-1", QuelloraVerificationView::QuelloraEnvironment::sandbox, "Authentication Required",
              "Confirm it is you"},
             ignore,
             [] {}});
       },
       {"🔐 [iOS] Step 1: Calling API authentication (matching Android)...",
        "🔐 [iOS] ✅ Biometric authentication successful (like Android)"}},
  };
  // The enrolled member matches the "MEMBER-1" the account authentication case is built with.
  service->addMember("MEMBER-1", true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pushRequest();
    biometrics->enqueue({true, std::nullopt, {}});
    ::testing::internal::CaptureStdout();
    {
      // The host lives in this inner scope so that it is torn down before stdout capture ends,
      // which means any line printed during teardown is still caught.
      ScreenHost host(c.screen().environmentObject(sharedNotificationStateObject()));
      // Steps the clock 0.1 s at a time until every expected line has reached the sink.
      settle(host, [&] {
        host.advance(0.1);
        return std::all_of(c.expected.begin(), c.expected.end(), [&](const std::string& line) { return took(line); });
      });
    }
    const std::string printed = ::testing::internal::GetCapturedStdout();
    for (const std::string& line : c.expected) {
      EXPECT_TRUE(took(line)) << line;
      // A line that reached the sink must be missing from the captured stdout.
      EXPECT_EQ(printed.find(line), std::string::npos) << line;
    }
  }
}

}  // namespace
}  // namespace Quellora
