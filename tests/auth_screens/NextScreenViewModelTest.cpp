/*
 * Typed tests run the same checks on four view models, each with a published optional-string
 * `nextScreen`. Every `set` fires `objectWillChange` while the old value is still stored, then
 * notifies the property's subscribers with the new one, with no skipping of equal values. `sink`
 * delivers the current value at once and then each later value until cancelled. The subscription
 * handles are kept in locals so they stay live through the assignments.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "screens/auth/EnrolledScreenViewModel.h"
#include "screens/auth/EnrollmentDataViewModel.h"
#include "screens/auth/FinalProcessingViewModel.h"
#include "screens/auth/IntroLogoSplashViewModel.h"

namespace Quellora {
namespace {

using Value = std::optional<std::string>;

template <class Model>
class NextScreenViewModelTest : public ::testing::Test {};

using Models = ::testing::Types<IntroLogoSplashViewModel, EnrollmentDataViewModel, EnrolledScreenViewModel,
                                FinalProcessingViewModel>;
TYPED_TEST_SUITE(NextScreenViewModelTest, Models);

// Each assignment, equal values and none included, is announced while the old
// value is still stored, then published with the new one.
TYPED_TEST(NextScreenViewModelTest, EveryAssignmentIsAnnouncedBeforeItIsStored) {
  auto model = std::make_shared<TypeParam>();
  EXPECT_EQ(model->nextScreen.value(), std::nullopt);
  std::vector<std::string> events;
  auto shown = [](const Value& v) { return v ? *v : std::string("none"); };
  // The handler reads the property as it fires, so the recorded value proves the announcement
  // comes before the store.
  auto willChange = model->objectWillChange().subscribe(
      [&] { events.push_back("will change from " + shown(model->nextScreen.value())); });
  auto changed = model->nextScreen.subscribe([&](const Value& v) { events.push_back("now " + shown(v)); });

  // Repeated "home" and repeated nullopt each still notify, giving eight events for four
  // assignments.
  for (const Value& value : {Value("home"), Value("home"), Value(std::nullopt), Value(std::nullopt)}) {
    model->nextScreen.set(value);
  }
  EXPECT_EQ(events,
            (std::vector<std::string>{"will change from none", "now home", "will change from home", "now home",
                                      "will change from home", "now none", "will change from none", "now none"}));
}

// The property's publisher gives a new subscriber the value it holds, then each new one.
TYPED_TEST(NextScreenViewModelTest, ThePublisherDeliversTheCurrentValueFirst) {
  auto model = std::make_shared<TypeParam>();
  model->nextScreen.set(Value("enrolled"));
  std::vector<Value> delivered;
  auto sink = model->nextScreen.sink([&](const Value& v) { delivered.push_back(v); });
  EXPECT_EQ(delivered, (std::vector<Value>{Value("enrolled")}));
  model->nextScreen.set(std::nullopt);
  model->nextScreen.set(Value("home"));
  sink.cancel();
  // Set after `cancel`, "later" is never delivered.
  model->nextScreen.set(Value("later"));
  EXPECT_EQ(delivered, (std::vector<Value>{Value("enrolled"), std::nullopt, Value("home")}));
}

}  // namespace
}  // namespace Quellora
