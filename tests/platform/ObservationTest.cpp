/*
 * Tests the observation primitives by recording each notification as a string and checking the
 * order. A Published member tied to an ObservableObject fires its will-change subscribers and the
 * object's objectWillChange before storing. It then hands the new value to its subscribers.
 * UserDefaults reports each changed key, and PassthroughSubject hands values only to those
 * subscribed when a value is sent.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quellora/platform/foundation/ObservableObject.h"
#include "platform/foundation/PassthroughSubject.h"
#include "quellora/platform/foundation/Published.h"
#include "platform/foundation/UserDefaults.h"

using namespace Quellora::platform;

namespace {
// Both members take *this, which ties them to this object's objectWillChange.
class Model : public ObservableObject {
 public:
  Published<int> count{0, *this};
  Published<std::string> name{"", *this};
};
}  // namespace

TEST(Published, WillChangeFiresBeforeTheValueIsStoredAndChangeAfter) {
  Model model;
  std::vector<std::string> seen;
  auto objectSub = model.objectWillChange().subscribe([&] { seen.push_back("object:" + std::to_string(model.count.value())); });
  auto willSub = model.count.subscribeWillChange([&] { seen.push_back("will:" + std::to_string(model.count.value())); });
  auto didSub = model.count.subscribe([&](const int& v) { seen.push_back("did:" + std::to_string(v)); });
  model.count.set(5);
  model.name.set("x");  // another member reports to the same object
  objectSub.cancel();
  model.count.set(6);
  // will:0 and object:0 still read the old value, and did:5 gets the new one. name.set adds only
  // object:5, and after the cancel count.set(6) gives just will:5 and did:6.
  EXPECT_EQ(seen, (std::vector<std::string>{"will:0", "object:0", "did:5", "object:5", "will:5", "did:6"}));
}

TEST(UserDefaults, ReportsEachChangedKeyUntilUnsubscribed) {
  UserDefaults defaults;
  std::vector<std::string> keys;
  auto sub = defaults.subscribe([&](const std::string& key) {
    // The callback reads the store, which already holds the new value or lacks the removed key.
    keys.push_back(key + "=" + (defaults.object(key) ? defaults.object(key)->dump() : "-"));
  });
  defaults.set("a", 1);
  defaults.removeObject("a");
  sub.cancel();
  defaults.set("b", 2);
  EXPECT_EQ(keys, (std::vector<std::string>{"a=1", "a=-"}));
}

TEST(PassthroughSubject, HandsEachValueToCurrentSubscribersOnlyAndKeepsNothing) {
  PassthroughSubject<std::vector<int>> subject;
  subject.send({1});  // nobody listens: lost
  std::vector<std::string> seen;
  auto first = subject.subscribe([&](const std::vector<int>& v) { seen.push_back("a" + std::to_string(v.size())); });
  subject.send({1, 2});
  auto second = subject.subscribe([&](const std::vector<int>& v) { seen.push_back("b" + std::to_string(v.size())); });
  subject.send({});
  first.cancel();
  subject.send({1, 2, 3});
  // The first send is lost, and b misses {1, 2}; after first is cancelled, only b sees {1, 2, 3}.
  EXPECT_EQ(seen, (std::vector<std::string>{"a2", "a0", "b0", "b3"}));
}
