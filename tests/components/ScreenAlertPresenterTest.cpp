/*
 * Checks that once ScreenAlertPresenter is installed on a host, alerts raised through Utilities
 * appear as that host's alert after the main queue runs. Each tapped button dismisses the alert
 * and runs its own handler. After detach, alerts are dropped. Each test ends by clearing the
 * registered presenter, so later tests do not reach a host that no longer exists.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "components/ScreenAlertPresenter.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"
#include "sdk/Utilities.h"
#include "testing/support/TestServices.h"

using namespace Quellora;
using namespace Quellora::platform::ui;

TEST(ScreenAlertPresenter, KitAlertsShowOverTheHostAndTheirButtonsDismissThem) {
  Quellora::testing::TestServices services;
  ScreenHost host(Text::verbatim("Screen"));
  auto presenter = ScreenAlertPresenter::install(host);
  // Raised from another thread and joined first. The alert is only queued at this point, so the
  // host shows nothing until runUntilIdle drains the main queue.
  std::thread([] { Utilities::showAlertMessage("Camera", "Access was denied.", true); }).join();
  EXPECT_FALSE(host.alert());  // shown from the main queue
  host.runUntilIdle();
  ASSERT_TRUE(host.alert());
  EXPECT_EQ(host.find(byText("Access was denied.")).count(), 1u);
  const NodeRef cancel = host.find(byText("Cancel").within(*host.alert())).one();
  // The cancel action is styled with a different font face, so this identifies the cancel style.
  EXPECT_EQ(cancel.font()->face, "Lato Semibold");  // the cancel style
  EXPECT_TRUE(host.tap(cancel).handled);
  EXPECT_FALSE(host.alert());

  // Once detached, alerts are dropped (the host may be gone).
  presenter->detach();
  Utilities::showAlertMessage("Late", "");
  host.runUntilIdle();
  EXPECT_FALSE(host.alert());
  Utilities::setAlertPresenter(nullptr);
}

TEST(ScreenAlertPresenter, AButtonRunsItsActionsHandler) {
  Quellora::testing::TestServices services;
  ScreenHost host(Text::verbatim("Screen"));
  auto presenter = ScreenAlertPresenter::install(host);
  std::vector<std::string> tapped;
  // The Cancel action carries no handler; only Go records a tap.
  Utilities::showAlert({"Title", "Message",
                        {{"Go", Alert::Action::Style::defaultStyle, [&] { tapped.push_back("Go"); }},
                         {"Cancel", Alert::Action::Style::cancel}}});
  host.runUntilIdle();
  ASSERT_TRUE(host.alert());
  EXPECT_TRUE(host.tap(host.find(byText("Go").within(*host.alert())).one()).handled);
  // The action's handler runs through the queue, so the queue is drained before the tap is
  // checked.
  host.runUntilIdle();
  EXPECT_EQ(tapped, std::vector<std::string>{"Go"});
  EXPECT_FALSE(host.alert());
  Utilities::setAlertPresenter(nullptr);
}
