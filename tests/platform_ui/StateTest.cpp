/*
 * Exercises view state under ScreenHost: per-element state that survives redraws but is reset by a
 * new id or If branch, onChange rules, equal writes that rebuild nothing, timers and TimerSlot on
 * the test clock, handles that outlive their element, writes from other threads, appStorage, tasks
 * with cancel tokens, fault reports, animation tags and focus. Most tests build a small view
 * struct that observes a shared Model, whose two Published fields let the test force a redraw or
 * swap an element's identity. After each change the test calls runUntilIdle or advance before
 * reading node text, since the expected results appear only after that call. The fixture's
 * TestServices supplies the clock that services.advance moves.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "platform/Services.h"
#include "platform/foundation/DispatchQueue.h"
#include "quellora/platform/foundation/ObservableObject.h"
#include "quellora/platform/foundation/Published.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/Text.h"
#include "platform/ui/Timer.h"
#include "platform/ui/TimerSlot.h"
#include "platform/ui/UIError.h"
#include "platform/ui/Views.h"
#include "testing/support/TestServices.h"

using namespace Quellora::platform;
using namespace Quellora::platform::ui;

namespace {
// Two published values whose writes make every observing body rebuild; key is turned into an
// element id and branch picks an If branch.
class Model : public ObservableObject {
 public:
  // Changing key changes the id string given to a Counter or Flash, so that element counts as new
  // and starts from its initial state.
  Published<int> key{0, *this};
  Published<bool> branch{true, *this};
};

// A button counting its taps in its own state.
struct Counter {
  std::string label;
  // The "count" state belongs to this Counter's element, not to the struct; the tap closure holds
  // the handle by value and writes to that element's storage after body has returned.
  View body(Ctx& ctx) const {
    auto count = ctx.state<int>("count", 0);
    // Each tap adds one to the count, so two taps on "kept" show "kept:2" on the next build.
    return Button(Text::verbatim(label + ":" + std::to_string(count.get())), [count] { count.set(count.get() + 1); })
        .testId(label);
  }
};

// Three counters that differ only in identity: "kept" has none, "keyed" takes its id from
// model->key, and "a" or "b" is chosen by model->branch.
struct Screen {
  std::shared_ptr<Model> model;
  View body(Ctx& ctx) const {
    // Observing the model makes a write to either key or branch rebuild this body, which is what
    // gives "keyed" and the If their new identity.
    ctx.observe(*model);
    return VStack({Counter{"kept"}, View(Counter{"keyed"}).id(std::to_string(model->key.value())),
                   If(model->branch.value(), Counter{"a"}, Counter{"b"})});
  }
};

// The text of the node with the id, or of the one text below it.
std::string shown(const ScreenHost& host, const std::string& id) {
  // A Counter's id sits on its Button, not on the Text, so for a non-Text node the text is read
  // from the single Text inside it.
  const NodeRef node = host.find(byId(id)).one();
  return node.kind() == "Text" ? node.text() : host.find(byKind("Text").within(node)).one().text();
}

// The TestServices member lives for the whole test, so every host and timer made in a test shares
// its clock and services.
class State : public ::testing::Test {
 protected:
  Quellora::testing::TestServices services;
};
}  // namespace

TEST_F(State, KeptAcrossRedrawsButResetByIdOrBranch) {
  auto model = std::make_shared<Model>();
  ScreenHost host(Screen{model});
  // Each counter is tapped twice; only the first tap's handled flag is checked, with the tree dump
  // printed if it fails.
  for (const char* id : {"kept", "keyed", "a"}) {
    EXPECT_TRUE(host.tap(host.find(byId(id)).one()).handled) << host.dump();
    host.tap(host.find(byId(id)).one());
  }
  EXPECT_EQ(shown(host, "kept"), "kept:2");
  EXPECT_EQ(shown(host, "keyed"), "keyed:2");
  EXPECT_EQ(shown(host, "a"), "a:2");

  model->key.set(1);  // a new identity for "keyed" only
  host.runUntilIdle();
  EXPECT_EQ(shown(host, "kept"), "kept:2");
  // The id went from "0" to "1", so "keyed" counts from zero again, while "kept", with no id,
  // keeps its 2.
  EXPECT_EQ(shown(host, "keyed"), "keyed:0");

  // With branch false the If shows "b", a fresh element, and "a" is removed together with its
  // count.
  model->branch.set(false);
  host.runUntilIdle();
  EXPECT_EQ(shown(host, "b"), "b:0");
  model->branch.set(true);  // back: the old branch's state is gone
  host.runUntilIdle();
  EXPECT_EQ(shown(host, "a"), "a:0");
  EXPECT_EQ(shown(host, "kept"), "kept:2");
}

TEST_F(State, OnChangeSkipsTheFirstValueAndEqualValues) {
  auto model = std::make_shared<Model>();
  std::vector<std::pair<int, int>> seen;
  // Records each (old, new) pair that onChange reports into the test's vector.
  struct Watcher {
    std::shared_ptr<Model> model;
    std::vector<std::pair<int, int>>* seen;
    View body(Ctx& ctx) const {
      ctx.observe(*model);
      // Copied to a local so the closure captures the vector pointer itself rather than the
      // Watcher.
      auto* log = seen;
      return Text::verbatim("w").onChange<int>(model->key.value(),
                                               [log](const int& o, const int& n) { log->emplace_back(o, n); });
    }
  };
  ScreenHost host(Watcher{model, &seen});
  // The first build sees key 0, which onChange takes as the starting value and does not report.
  host.update();
  EXPECT_TRUE(seen.empty());
  // Writes 1, 1 and 5: 0 to 1 is logged, 1 to 1 is equal and skipped, 1 to 5 is logged.
  for (int v : {1, 1, 5}) {
    model->key.set(v);
    host.runUntilIdle();
  }
  model->branch.set(false);  // a redraw without a change of the watched value
  host.runUntilIdle();
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 1}, {1, 5}}));
}

TEST_F(State, AnEqualStateWriteBuildsNothingButAnObjectAnnouncesEveryWrite) {
  auto model = std::make_shared<Model>();
  auto builds = std::make_shared<int>(0);
  std::optional<StateHandle<std::string>> text;
  std::optional<StateHandle<std::vector<int>>> list;
  // Stores the two state handles into the test's optionals on every build, so the test can write
  // to them from outside body; builds counts the builds.
  struct Probe {
    std::shared_ptr<Model> model;
    std::shared_ptr<int> builds;
    std::optional<StateHandle<std::string>>* text;
    std::optional<StateHandle<std::vector<int>>>* list;
    View body(Ctx& ctx) const {
      ++*builds;
      ctx.observe(*model);
      *text = ctx.state<std::string>("text", "a");
      *list = ctx.state<std::vector<int>>("list", {1, 2});
      return Text::verbatim((*text)->get() + std::to_string((*list)->get().size())).testId("probe");
    }
  };
  ScreenHost host(Probe{model, builds, &text, &list});
  // The build count and generation after the first build, so any later rebuild shows up as a
  // difference.
  const int before = *builds;
  const uint64_t generation = host.generation();
  bool completed = false;
  // Both writes repeat the current values ("a" and {1, 2}), so nothing changes; the completion
  // callback is still expected to run.
  withAnimation(Animation::linear(1), [&] {
    text->set("a");
    list->set({1, 2});
  }, [&] { completed = true; });
  // Another equal write, this time from a different thread.
  std::thread([&] { text->set("a"); }).join();
  host.runUntilIdle();
  EXPECT_EQ(*builds, before) << "equal writes rebuild nothing";
  EXPECT_EQ(host.generation(), generation);
  EXPECT_TRUE(completed) << "an animation that changed nothing completes at once";

  // Two real changes before one runUntilIdle are expected to give exactly one rebuild, showing "b"
  // plus the list size 3.
  text->set("b");
  list->set({1, 2, 3});
  host.runUntilIdle();
  EXPECT_EQ(*builds, before + 1);
  EXPECT_EQ(host.find(byId("probe")).one().text(), "b3");

  model->key.set(model->key.value());  // an observable object announces even an equal write
  host.runUntilIdle();
  EXPECT_EQ(*builds, before + 2);
}

namespace {
// Sets its text one second after it appears; may cancel that timer when it goes.
struct Flash {
  // Chooses whether the Flash cancels its pending timer when it leaves the tree.
  bool cancelOnDisappear;
  std::shared_ptr<int> fires;
  View body(Ctx& ctx) const {
    auto text = ctx.state<std::string>("text", "start");
    // The factory runs to make one shared optional<Timer> for the element, so the onAppear and
    // onDisappear closures of later builds reach the same slot.
    auto timer = ctx.stateObject<std::optional<Timer>>("timer", [] { return std::make_shared<std::optional<Timer>>(); });
    auto count = fires;
    // On appearing, the view starts a one-second timer whose action adds to the test's fire count
    // and writes "fired" through the element's handle.
    View view = Text::verbatim(text.get()).testId("flash").onAppear([text, timer, count] {
      *timer = Timer::after(1.0, [text, count] {
        ++*count;
        text.set("fired");
      });
    });
    // Without cancelOnDisappear the timer keeps running after the view is gone.
    if (!cancelOnDisappear) return view;
    return view.onDisappear([timer] {
      if (*timer) (*timer)->cancel();
    });
  }
};

// Shows the Flash only while branch is true, with an id taken from key, so a key change replaces
// it with a new element.
struct FlashHolder {
  std::shared_ptr<Model> model;
  Flash flash;
  View body(Ctx& ctx) const {
    ctx.observe(*model);
    return If(model->branch.value(), View(flash).id(std::to_string(model->key.value())));
  }
};
}  // namespace

TEST_F(State, TimerFiresOnTheClockAndACancelledOneStaysSilent) {
  auto fires = std::make_shared<int>(0);
  auto model = std::make_shared<Model>();
  ScreenHost host(FlashHolder{model, Flash{true, fires}});
  // Half a second after the first build the one-second timer has not fired.
  host.advance(0.5);
  EXPECT_EQ(shown(host, "flash"), "start");
  // At 1.1 seconds in total the timer is past its 1.0 second mark.
  host.advance(0.6);
  EXPECT_EQ(shown(host, "flash"), "fired");
  EXPECT_EQ(*fires, 1);

  model->key.set(1);  // a new Flash: its timer starts now
  host.runUntilIdle();
  model->branch.set(false);  // ... and it goes before the timer fires
  host.runUntilIdle();
  // Five more seconds pass, but the fire count stays at one because onDisappear cancelled the
  // second Flash's timer.
  host.advance(5.0);
  EXPECT_EQ(*fires, 1);
  EXPECT_EQ(host.find(byId("flash")).count(), 0u);
}

TEST_F(State, ATimerSlotRunsOnlyItsLatestActionAndNothingOnceCancelledOrGuarded) {
  using std::chrono::milliseconds;
  TimerSlot slot;
  CancelToken guard;
  std::vector<int> fired;
  auto fire = [&fired](int n) { return [&fired, n] { fired.push_back(n); }; };
  // At time 0 the first action is due at 1.0 seconds.
  slot.start(1.0, fire(1), guard);
  services.advance(milliseconds(500));
  // At 0.5 the slot restarts, so action 2 is due at 1.5.
  slot.start(1.0, fire(2), guard);  // restarted: the first one never runs
  // At 1.1 the first action's old due time has passed, yet nothing has run.
  services.advance(milliseconds(600));
  EXPECT_TRUE(fired.empty());
  // At 1.6 only the restarted action 2 has run.
  services.advance(milliseconds(500));
  EXPECT_EQ(fired, std::vector<int>{2});

  // Action 3 is cancelled through the slot; action 4 is then started and stopped through the
  // shared guard, so neither runs in the next three seconds.
  slot.start(1.0, fire(3), guard);
  slot.cancel();
  slot.start(1.0, fire(4), guard);
  guard.cancel();  // its view went away
  services.advance(milliseconds(3000));
  EXPECT_EQ(fired, std::vector<int>{2});
  // Neither cancel leaves a timer pending on the clock.
  EXPECT_EQ(services.clock().pendingTimers(), 0u);
}

TEST_F(State, AStaleHandleWritesNothing) {
  auto fires = std::make_shared<int>(0);
  auto model = std::make_shared<Model>();
  // Without cancel on disappear, the first Flash's timer outlives it.
  ScreenHost host(FlashHolder{model, Flash{false, fires}});
  // The first Flash's timer, started at 0, is due at 1.0.
  host.advance(0.5);
  // The new Flash appears at 0.5, so its timer is due at 1.5.
  model->key.set(1);  // the first Flash is removed with its timer still pending
  host.runUntilIdle();
  // At 1.2 only the old timer is due; it counts a fire, but its write to "fired" does not reach
  // the new element.
  host.advance(0.7);  // the old timer fires; its handle belongs to a removed element
  EXPECT_EQ(*fires, 1);
  EXPECT_EQ(shown(host, "flash"), "start") << host.dump();
  // At 1.6 the new Flash's timer, due at 1.5, has fired.
  host.advance(0.4);  // the new Flash's own timer
  EXPECT_EQ(*fires, 2);
  EXPECT_EQ(shown(host, "flash"), "fired");
}

TEST_F(State, WritesFromOtherThreadsArePostedToTheMainQueue) {
  auto model = std::make_shared<Model>();
  std::optional<StateHandle<int>> handle;
  struct Probe {
    std::shared_ptr<Model> model;
    std::optional<StateHandle<int>>* handle;
    // Shows the state value and the model's key as "value/key" and hands the state handle out to
    // the test.
    View body(Ctx& ctx) const {
      ctx.observe(*model);
      auto value = ctx.state<int>("value", 0);
      *handle = value;
      return Text::verbatim(std::to_string(value.get()) + "/" + std::to_string(model->key.value())).testId("probe");
    }
  };
  ScreenHost host(Probe{model, &handle});
  // Both writes are made and the thread is joined before any check, so a "0/0" below means neither
  // write has been applied yet.
  std::thread([&] {
    handle->set(7);
    model->key.set(3);
  }).join();
  EXPECT_EQ(host.find(byId("probe")).one().text(), "0/0");  // nothing touched off the main thread
  host.runUntilIdle();
  // runUntilIdle applies both posted writes on the main thread.
  EXPECT_EQ(host.find(byId("probe")).one().text(), "7/3");
}

TEST_F(State, AppStorageRedrawsWhenTheDefaultsChange) {
  struct Flag {
    View body(Ctx& ctx) const {
      // Reads the user default "isDemoMode" as a bool, false when it is unset.
      auto flag = ctx.appStorage<bool>("isDemoMode", false);
      // An unset "name" reads as nullopt, shown as "-".
      auto name = ctx.appStorage<std::optional<std::string>>("name", std::nullopt);
      return Text::verbatim(std::string(flag.get() ? "on" : "off") + ":" + name.get().value_or("-")).testId("flag");
    }
  };
  ScreenHost host(Flag{});
  EXPECT_EQ(host.find(byId("flag")).one().text(), "off:-");
  // Writing to the user defaults, not to the handles, is expected to rebuild the view.
  Services::current().userDefaults()->set("isDemoMode", true);
  Services::current().userDefaults()->set("name", "Ana");
  host.runUntilIdle();
  EXPECT_EQ(host.find(byId("flag")).one().text(), "on:Ana");
  // A string where a bool is expected makes the flag read as its default, false, while "name"
  // keeps "Ana".
  Services::current().userDefaults()->set("isDemoMode", "not a bool");
  host.runUntilIdle();
  EXPECT_EQ(host.find(byId("flag")).one().text(), "off:Ana");
}

TEST_F(State, TaskRunsOnAppearAndIsCancelledOnDisappear) {
  auto model = std::make_shared<Model>();
  auto token = std::make_shared<std::optional<CancelToken>>();
  struct Loader {
    std::shared_ptr<std::optional<CancelToken>> token;
    View body(Ctx& ctx) const {
      auto result = ctx.state<std::string>("result", "loading");
      auto keep = token;
      // The task gets a CancelToken, stores it in the shared optional so the test can check it,
      // and posts its result to the main queue instead of writing where it runs.
      return Text::verbatim(result.get()).testId("loader").task([result, keep](CancelToken t) {
        *keep = t;
        DispatchQueue* main = Services::current().mainQueue().get();
        main->async([result] { result.set("loaded"); });
      });
    }
  };
  struct Holder {
    std::shared_ptr<Model> model;
    std::shared_ptr<std::optional<CancelToken>> token;
    View body(Ctx& ctx) const {
      ctx.observe(*model);
      return If(model->branch.value(), Loader{token});
    }
  };
  ScreenHost host(Holder{model, token});
  // Runs the task and then the write it posted, so the text reads "loaded".
  host.runUntilIdle();
  EXPECT_EQ(host.find(byId("loader")).one().text(), "loaded");
  ASSERT_TRUE(*token);
  EXPECT_FALSE((*token)->isCancelled());
  // Removing the Loader through the If is expected to cancel the token its task received.
  model->branch.set(false);
  host.runUntilIdle();
  EXPECT_TRUE((*token)->isCancelled());
}

TEST_F(State, ATaskThatDoesNotEndHoldsRunUntilIdleOnlyForItsWait) {
  // One task waits for the test to let it go; the other ends at once.
  auto release = std::make_shared<std::promise<void>>();
  auto posted = std::make_shared<std::promise<void>>();
  auto quickPosted = std::make_shared<std::promise<void>>();
  struct Loaders {
    std::shared_future<void> released;
    std::shared_ptr<std::promise<void>> posted;
    std::shared_ptr<std::promise<void>> quickPosted;
    View body(Ctx& ctx) const {
      auto slow = ctx.state<std::string>("slow", "waiting");
      auto quick = ctx.state<std::string>("quick", "waiting");
      // Posts the write to the main queue first and only then fulfils the promise, so a waiter on
      // the promise knows the post is already queued.
      auto post = [](StateHandle<std::string> handle, const std::shared_ptr<std::promise<void>>& done) {
        Services::current().mainQueue()->async([handle] { handle.set("done"); });
        done->set_value();
      };
      // The slow task blocks until the test fulfils release, then posts "done".
      return VStack({Text::verbatim(slow.get()).testId("slow").task([=, released = released, posted = posted](CancelToken) {
                       released.wait();
                       post(slow, posted);
                     }),
                     Text::verbatim(quick.get()).testId("quick").task([=, quickPosted = quickPosted](CancelToken) {
                       post(quick, quickPosted);
                     })});
    }
  };
  std::optional<ScreenHost> host;
  // taskWait caps how long runUntilIdle waits for running tasks, here 50 ms.
  host.emplace(Loaders{release->get_future().share(), posted, quickPosted},
               ScreenHostOptions{.taskWait = std::chrono::milliseconds(50)});
  quickPosted->get_future().wait();  // however late the machine lets it run
  // The quick task's post is already queued, so runUntilIdle shows "done" for it once its wait for
  // the blocked task has run out.
  host->runUntilIdle();  // returns although the slow task still waits
  EXPECT_EQ(host->find(byId("quick")).one().text(), "done");
  EXPECT_EQ(host->find(byId("slow")).one().text(), "waiting");
  host->runUntilIdle();  // its wait is used up: no second wait
  EXPECT_EQ(host->find(byId("slow")).one().text(), "waiting");

  release->set_value();
  // Waiting on posted ensures the slow task's write is queued before runUntilIdle.
  posted->get_future().wait();  // the task has posted its result
  host->runUntilIdle();
  EXPECT_EQ(host->find(byId("slow")).one().text(), "done");
}

TEST_F(State, FaultsAreReportedWithATreeDump) {
  // Writing state inside body makes the host constructor throw logic_error.
  struct WritesInBody {
    View body(Ctx& ctx) const {
      ctx.state<int>("n", 0).set(1);
      return EmptyView();
    }
  };
  EXPECT_THROW(ScreenHost host(WritesInBody{}), std::logic_error);

  // onAppear sets n to 1, and each change makes onChange set n to v + 1, so every build changes n
  // again and the view never settles.
  struct NeverSettles {
    View body(Ctx& ctx) const {
      auto n = ctx.state<int>("n", 0);
      return Text::verbatim("looping").onAppear([n] { n.set(1); }).onChange<int>(n.get(), [n](const int&, const int& v) {
        n.set(v + 1);
      });
    }
  };
  try {
    ScreenHost host(NeverSettles{});
    FAIL() << "no error";
  } catch (const UIError& error) {
    // The host stops the loop and reports a UIError that names "100 rounds" and includes the
    // looping text.
    EXPECT_NE(std::string(error.what()).find("100 rounds"), std::string::npos);
    EXPECT_NE(std::string(error.what()).find("\"looping\""), std::string::npos) << error.what();
  }

  try {
    // Two ForEach items share the id "x", which is reported as "\"x\" twice".
    ScreenHost host(VStack({ForEach({{"x", Text::verbatim("one")}, {"x", Text::verbatim("two")}})}));
    FAIL() << "no error";
  } catch (const UIError& error) {
    EXPECT_NE(std::string(error.what()).find("\"x\" twice"), std::string::npos) << error.what();
  }
}

TEST_F(State, AnimationTagsAreRecorded) {
  auto model = std::make_shared<Model>();
  std::optional<StateHandle<int>> handle;
  struct Animated {
    std::shared_ptr<Model> model;
    std::optional<StateHandle<int>>* handle;
    View body(Ctx& ctx) const {
      ctx.observe(*model);
      auto value = ctx.state<int>("value", 0);
      *handle = value;
      // The spring tag on "watched" is linked to key, so it is expected only on a build where key
      // has changed.
      return VStack({Text::verbatim("watched").animation(Animation::spring(0.4, 0.7), model->key.value()),
                     Text::verbatim(std::to_string(value.get())).testId("value")});
    }
  };
  ScreenHost host(Animated{model, &handle});
  // On the first build there is nothing to compare against, so there is no tag.
  EXPECT_FALSE(host.find(byText("watched")).one().animation());

  // A state write inside withAnimation records easeIn(0.2) as the host's last animation, while
  // "watched" stays untagged because key did not change.
  withAnimation(Animation::easeIn(0.2), [&] { handle->set(1); });
  host.runUntilIdle();
  EXPECT_EQ(host.lastAnimation(), Animation::easeIn(0.2));
  EXPECT_FALSE(host.find(byText("watched")).one().animation());  // its value did not change

  // A plain write to key clears lastAnimation but tags "watched" with its spring.
  model->key.set(1);
  host.runUntilIdle();
  EXPECT_FALSE(host.lastAnimation());
  EXPECT_EQ(host.find(byText("watched")).one().animation(), Animation::spring(0.4, 0.7));

  handle->set(2);  // a redraw where the watched value stays: no tag
  host.runUntilIdle();
  EXPECT_FALSE(host.find(byText("watched")).one().animation());

  // A tagged write from another thread keeps its tag.
  std::thread([&] { withAnimation(Animation::linear(1).repeatForever(false), [&] { handle->set(3); }); }).join();
  host.runUntilIdle();
  EXPECT_EQ(host.lastAnimation(), Animation::linear(1).repeatForever(false));
  EXPECT_EQ(host.find(byId("value")).one().text(), "3");
}

TEST_F(State, OneNodeKeepsFocus) {
  std::optional<StateHandle<bool>> first, second;
  struct Form {
    std::optional<StateHandle<bool>>* first;
    std::optional<StateHandle<bool>>* second;
    View body(Ctx& ctx) const {
      // One bool focus handle for each name; the binding ties it to the node it is attached to.
      auto a = ctx.focusState("a");
      auto b = ctx.focusState("b");
      *first = a;
      *second = b;
      // Half a second after the form appears, a timer sets b, which moves focus to the "B" node.
      return VStack({Text::verbatim("A").focused(a.binding()), Text::verbatim("B").focused(b.binding())})
          .onAppear([b] { Timer::after(0.5, [b] { b.set(true); }); });
    }
  };
  ScreenHost host(Form{&first, &second});
  // Nothing holds focus before the timer fires.
  EXPECT_FALSE(host.focused());
  host.advance(0.5);
  ASSERT_TRUE(host.focused());
  EXPECT_EQ(host.focused()->text(), "B");
  first->set(true);  // focus moves; the old holder's flag is cleared
  host.runUntilIdle();
  EXPECT_EQ(host.focused()->text(), "A");
  EXPECT_FALSE(second->get());
  // Clearing the flag of the node that holds focus leaves no node focused.
  first->set(false);
  host.runUntilIdle();
  EXPECT_FALSE(host.focused());
}
