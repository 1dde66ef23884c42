/*
 * Tests the shared notification state holding a request id, a type, a title and a description.
 * handleApprovalNotification and reset queue their assignments on the main queue, and TestServices
 * lets the test drain that queue by hand. Each check therefore reads the state before and after
 * draining. Subscriptions and observeChanges return handles, and cancel stops further notices.
 */
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "quellora/AppNotificationState.h"
#include "testing/support/TestServices.h"

namespace Quellora {
namespace {

class AppNotificationStateTest : public ::testing::Test {
 protected:
  // The state is a process-wide singleton, so it is reset both before and after each test to keep
  // one test's values out of the next.
  AppNotificationStateTest() { AppNotificationState::resetForTesting(); }
  ~AppNotificationStateTest() override { AppNotificationState::resetForTesting(); }

  struct Snapshot {
    std::optional<int64_t> requestId;
    NotificationType type;
    std::string title;
    std::string description;
    bool operator==(const Snapshot&) const = default;
  };
  // Snapshots all four properties so a whole state compares in one expectation.
  static Snapshot now() {
    auto& state = AppNotificationState::shared();
    return {state.requestId(), state.notificationType(), state.notificationTitle(), state.notificationDescription()};
  }

  // Supplies the main queue that drainMainQueue runs.
  testing::TestServices services;
  AppNotificationState& state = AppNotificationState::shared();
};

TEST_F(AppNotificationStateTest, HandOverAndResetRunOnTheMainQueueInCallOrder) {
  const Snapshot initial{std::nullopt, NotificationType::defaultType, "Approval Request",
                         "Please review and approve this request"};
  EXPECT_EQ(now(), initial);

  state.handleApprovalNotification(42, "Sign in", "From a new laptop");
  EXPECT_EQ(now(), initial);  // nothing before the main queue runs
  services.drainMainQueue();
  EXPECT_EQ(now(), (Snapshot{42, NotificationType::approval, "Sign in", "From a new laptop"}));

  // Reset is queued too: the id is still 42 until the queue drains. It clears only the id and the
  // type, and the title and description keep their last values.
  state.reset();
  EXPECT_EQ(now().requestId, 42);
  services.drainMainQueue();
  EXPECT_EQ(now(), (Snapshot{std::nullopt, NotificationType::defaultType, "Sign in", "From a new laptop"}));

  // A missing id still sets the approval type.
  state.handleApprovalNotification(std::nullopt, "No id", "Still an approval");
  services.drainMainQueue();
  EXPECT_EQ(now(), (Snapshot{std::nullopt, NotificationType::approval, "No id", "Still an approval"}));

  // The queue runs in call order, so the reset queued between the second and third hand-overs does
  // not undo the third.
  state.handleApprovalNotification(1, "First", "1");
  state.handleApprovalNotification(2, "Second", "2");
  state.resetNotificationState();
  state.handleApprovalNotification(3, "Third", "3");
  services.drainMainQueue();
  EXPECT_EQ(now(), (Snapshot{3, NotificationType::approval, "Third", "3"}));
  state.resetNotificationState();
  services.drainMainQueue();
  EXPECT_EQ(now(), (Snapshot{std::nullopt, NotificationType::defaultType, "Third", "3"}));
}

TEST_F(AppNotificationStateTest, EachAssignmentPublishesInOrder) {
  std::vector<std::string> changes;
  // Every subscriber appends to one list, which records the order of publishing across properties.
  auto ids = state.subscribeRequestId([&](const std::optional<int64_t>& id) {
    changes.push_back("id " + (id ? std::to_string(*id) : std::string("nil")));
  });
  auto types = state.subscribeNotificationType([&](const NotificationType& type) {
    changes.push_back(type == NotificationType::approval ? "approval" : "default");
  });
  auto titles = state.subscribeNotificationTitle([&](const std::string& title) { changes.push_back(title); });
  auto descriptions =
      state.subscribeNotificationDescription([&](const std::string& text) { changes.push_back(text); });

  state.handleApprovalNotification(7, "T", "D");
  services.drainMainQueue();
  // A hand-over publishes the id, title and description first and the type last.
  EXPECT_EQ(changes, (std::vector<std::string>{"id 7", "T", "D", "approval"}));

  changes.clear();
  // Without arguments, the default type is published at once and the approval type when the queue
  // drains; the id and title are left as they were.
  state.handleApprovalNotification();  // default at once, approval on the main queue
  EXPECT_EQ(changes, (std::vector<std::string>{"default"}));
  services.drainMainQueue();
  EXPECT_EQ(changes, (std::vector<std::string>{"default", "approval"}));
  EXPECT_EQ(state.requestId(), 7);
  EXPECT_EQ(state.notificationTitle(), "T");
}

TEST_F(AppNotificationStateTest, OneNoticeComesBeforeEachChangeOfAnyProperty) {
  std::vector<Snapshot> before;
  // The notice fires before each property change, so each snapshot shows the state just before one
  // assignment. The four snapshots come before the id, title, description and type are set, in
  // that order.
  auto changes = state.observeChanges([&] { before.push_back(now()); });
  const Snapshot initial{std::nullopt, NotificationType::defaultType, "Approval Request",
                         "Please review and approve this request"};

  state.handleApprovalNotification(7, "T", "D");
  EXPECT_TRUE(before.empty());  // nothing changes before the main queue runs
  services.drainMainQueue();
  const std::string description = initial.description;
  EXPECT_EQ(before, (std::vector<Snapshot>{initial,
                                           {7, NotificationType::defaultType, "Approval Request", description},
                                           {7, NotificationType::defaultType, "T", description},
                                           {7, NotificationType::defaultType, "T", "D"}}));

  before.clear();
  state.reset();
  services.drainMainQueue();
  // Reset gives two notices, before clearing the id and before setting the type back to default.
  EXPECT_EQ(before, (std::vector<Snapshot>{{7, NotificationType::approval, "T", "D"},
                                           {std::nullopt, NotificationType::approval, "T", "D"}}));

  before.clear();
  // After cancel, later assignments give no notice.
  changes.cancel();
  state.handleApprovalNotification(8, "T", "D");
  services.drainMainQueue();
  EXPECT_TRUE(before.empty());
}

TEST(NotificationTypeTest, EqualityAndHashFollowTheCase) {
  // The duplicate approval collapses, leaving two members, and the two cases hash differently.
  std::unordered_set<NotificationType> types{NotificationType::defaultType, NotificationType::approval,
                                             NotificationType::approval};
  EXPECT_EQ(types.size(), 2u);
  EXPECT_NE(std::hash<NotificationType>()(NotificationType::defaultType),
            std::hash<NotificationType>()(NotificationType::approval));
}

}  // namespace
}  // namespace Quellora
