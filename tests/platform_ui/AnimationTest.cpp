/*
 * Checks the UI layer's animation behaviour through ScreenHost, first the curve maths of Animation
 * alone (timing curves, repeats, springs) and then timelines where state changed inside
 * withAnimation is sampled as time moves. Each view struct writes its StateHandle out through a
 * pointer on every build, so the test can change state from outside the host. runUntilIdle applies
 * a pending change, advance moves time by a relative amount, and find, pixel and render read back
 * what is shown. The cases cover completions, retargeting mid-flight, value-tagged animations,
 * removal ghosts, animatable paths and modifiers, and a clock that moves on every read.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/Services.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"
#include "testing/support/TestServices.h"

using namespace Quellora::platform::ui;

namespace {
// Gives each test its own TestServices; the ScreenHost tests read its clock (services.clock()) to
// check when the next drawing change is due.
class AnimationFixture : public ::testing::Test {
 protected:
  Quellora::testing::TestServices services;
};

// A view whose opacity lives in its state; the test keeps the handle.
struct Flash {
  // Points at an optional owned by the test, which must outlive the host; every build overwrites
  // it so the test always holds a handle to the current state.
  std::optional<StateHandle<double>>* handle;
  View body(Ctx& ctx) const {
    // Keyed state starting at 0, so the view first appears fully transparent and every animation
    // here starts from 0 unless set otherwise.
    auto level = ctx.state<double>("level", 0);
    *handle = level;
    return View(Color::red()).frame({.width = 100, .height = 100}).opacity(level.get()).testId("flash");
  }
};

// one() expects a single match for the id, so a leftover ghost or a duplicate would make the
// lookup ambiguous.
double opacityOf(const ScreenHost& host, const std::string& id) {
  return host.find(byId(id)).one().effectiveOpacity();
}
}  // namespace

TEST(AnimationCurve, ProgressAtSetTimes) {
  // One row per curve check: the animation, the elapsed seconds to sample, and the expected
  // progress to within 1e-3.
  struct Case {
    const char* name;
    Animation animation;
    double elapsed;
    double expected;
  };
  // Elapsed times outside the duration clamp to 0 or 1, and a duration of zero or less reports 1
  // at once. Repeats: at 1.25 s with autoreverse the second leg runs backward, so 1 - 0.25 = 0.75;
  // without autoreverse it restarts, giving 0.25; at 2.5 s the third leg runs forward again,
  // giving 0.5.
  const Case cases[] = {
      {"linear half", Animation::linear(2), 1, 0.5},
      {"linear before start", Animation::linear(1), -1, 0},
      {"linear after end", Animation::linear(1), 5, 1},
      {"ease-in-out midpoint", Animation::easeInOut(1), 0.5, 0.5},
      {"ease-in half", Animation::easeIn(1), 0.5, 0.3153},   // cubic-bezier(.42,0,1,1)
      {"ease-out half", Animation::easeOut(1), 0.5, 0.6847},  // cubic-bezier(0,0,.58,1)
      {"zero duration jumps", Animation::linear(0), 0, 1},
      {"negative duration jumps", Animation::easeIn(-3), 0, 1},
      {"repeat with autoreverse, second leg", Animation::linear(1).repeatForever(), 1.25, 0.75},
      {"repeat without autoreverse", Animation::linear(1).repeatForever(false), 1.25, 0.25},
      {"repeat, third leg", Animation::linear(1).repeatForever(), 2.5, 0.5},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(c.animation.progress(c.elapsed), c.expected, 1e-3) << c.name;
  }
  // The default ease-in-out lasts 0.35 s, a forever-repeating animation has no length (an empty
  // optional), and a negative duration is reported as length 0.
  EXPECT_NEAR(*Animation::easeInOut().length(), 0.35, 1e-12);
  EXPECT_FALSE(Animation::linear(1).repeatForever().length());
  EXPECT_EQ(*Animation::linear(-1).length(), 0);
}

TEST(AnimationCurve, SpringsSettleWithinTolerance) {
  struct Case {
    double response;
    double damping;
    bool overshoots;
  };
  // Damping 0.3 is underdamped and should overshoot; 1 (critical) and 2 (overdamped) should
  // approach 1 without passing it.
  for (const Case& c : {Case{0.5, 0.3, true}, Case{0.55, 1, false}, Case{0.4, 2, false}}) {
    SCOPED_TRACE(testing::Message() << "response " << c.response << " damping " << c.damping);
    const Animation spring = Animation::spring(c.response, c.damping);
    // For a spring the length is its settling time, which must be positive and finite (under 10 s)
    // for these parameters.
    const double length = *spring.length();
    EXPECT_GT(length, 0);
    EXPECT_LT(length, 10);
    double peak = 0;
    // Scans the motion in 1 ms steps; an overshoot is counted only above 1.001, so rounding near
    // the end does not count.
    for (double t = 0; t < length; t += 0.001) peak = std::max(peak, spring.progress(t));
    EXPECT_EQ(peak > 1.001, c.overshoots) << peak;
    // From the settling time on it stays within 0.1 % of the end.
    for (double t = length; t < length + 2; t += 0.01) EXPECT_NEAR(spring.progress(t), 1, 1e-3) << t;
    // Before it, it is still visibly moving.
    EXPECT_GT(std::abs(1 - spring.progress(length * 0.5)), 1e-3);
  }
}

// The first completion starts a second animation, so this checks that completions can chain a new
// withAnimation and that each completion runs once.
TEST_F(AnimationFixture, FlashTimelineWithOneCompletion) {
  std::optional<StateHandle<double>> level;
  ScreenHost host(Flash{&level});
  std::vector<std::string> completions;
  // State set inside the first closure is animated with the given curve; the last closure runs
  // when that animation ends.
  withAnimation(
      Animation::linear(0.3), [&] { level->set(1); },
      [&] {
        completions.push_back("up");
        withAnimation(Animation::linear(1.5), [&] { level->set(0); }, [&] { completions.push_back("down"); });
      });
  // Applies the state change so the 0.3 s rise starts at the current clock time, which becomes
  // time 0 for the samples.
  host.runUntilIdle();
  struct Sample {
    double at;
    double opacity;
    std::vector<std::string> completed;
  };
  // At 0.15 s the rise is half done, 0.5. The fall starts at 0.3 s and lasts 1.5 s, so at 1.5 s it
  // is 1.2 s in: 1 - 1.2 / 1.5 = 0.2. At 1.8 s it ends and "down" is recorded.
  const Sample samples[] = {
      {0, 0, {}}, {0.15, 0.5, {}}, {0.3, 1, {"up"}}, {1.5, 0.2, {"up"}}, {1.8, 0, {"up", "down"}},
      {5, 0, {"up", "down"}},
  };
  // host.advance takes a duration, not a time, so each step advances by the gap since the previous
  // sample.
  double now = 0;
  for (const Sample& s : samples) {
    host.advance(s.at - now);
    now = s.at;
    EXPECT_NEAR(opacityOf(host, "flash"), s.opacity, 1e-6) << "at " << s.at;
    EXPECT_EQ(completions, s.completed) << "at " << s.at;
  }
  EXPECT_FALSE(host.isAnimating());
}

// While an animation runs, its drawing changes a 60th of a second on (from an
// opacity of 0 too); once it has ended, nothing drawn moves.
TEST_F(AnimationFixture, ARunningAnimationChangesTheDrawingAStepLater) {
  // One frame's interval; while animating, the snapshot reports its next change exactly this far
  // ahead.
  const auto step = defaults::frameInterval;
  std::optional<StateHandle<double>> level;
  ScreenHost host(Flash{&level});
  // With nothing animating, the rendered snapshot announces no future change.
  EXPECT_EQ(host.render().nextChange(), std::nullopt) << "before the animation";
  withAnimation(Animation::linear(0.3), [&] { level->set(1); });
  host.runUntilIdle();
  for (int sample = 0; sample < 3; ++sample) {
    const Snapshot drawn = host.render();
    // Checked on three consecutive frames, including the first one, drawn at opacity 0.
    ASSERT_EQ(drawn.nextChange(), services.clock().now() + step) << sample;
    host.advance(step);
    EXPECT_NE(host.render().rgba(), drawn.rgba()) << sample;
  }
  // 0.3 s beyond three frames is past the end of the 0.3 s animation, so the drawing must be at
  // rest.
  host.advance(0.3);
  EXPECT_EQ(host.render().nextChange(), std::nullopt) << "after the animation";
}

// A second animation of the same state mid-flight must start from the value shown, not the old
// target, and the interrupted one's completion must still run exactly once.
TEST_F(AnimationFixture, RetargetStartsFromTheShownValueAndCompletesOnce) {
  std::optional<StateHandle<double>> level;
  ScreenHost host(Flash{&level});
  int first = 0, second = 0;
  withAnimation(Animation::linear(1), [&] { level->set(1); }, [&] { ++first; });
  host.advance(0.5);
  EXPECT_NEAR(opacityOf(host, "flash"), 0.5, 1e-6);
  // Retargets from the shown 0.5 toward 0 over 1 s linearly: after 0.5 s, 0.5 × (1 - 0.5) = 0.25.
  withAnimation(Animation::linear(1), [&] { level->set(0); }, [&] { ++second; });
  host.runUntilIdle();
  EXPECT_NEAR(opacityOf(host, "flash"), 0.5, 1e-6);  // no jump
  EXPECT_EQ(first, 1);                               // the interrupted track is done
  host.advance(0.5);
  EXPECT_NEAR(opacityOf(host, "flash"), 0.25, 1e-6);
  // Well past the end of the second animation, so both completions have run and the value rests at
  // 0.
  host.advance(2);
  EXPECT_NEAR(opacityOf(host, "flash"), 0, 1e-6);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);

  // Untagged and zero-length changes jump to their end; a completion with
  // nothing to animate runs once.
  int third = 0;
  // Set outside withAnimation, so the new value shows at once.
  level->set(0.7);
  host.runUntilIdle();
  EXPECT_NEAR(opacityOf(host, "flash"), 0.7, 1e-6);
  // A zero-length animation also jumps, yet its completion still runs, bringing third to 1.
  withAnimation(Animation::linear(0), [&] { level->set(0.2); }, [&] { ++third; });
  host.runUntilIdle();
  EXPECT_NEAR(opacityOf(host, "flash"), 0.2, 1e-6);
  // The change closure sets nothing; the completion still runs after advancing, bringing third to
  // 2.
  withAnimation(Animation::linear(1), [] {}, [&] { ++third; });
  host.advance(2);
  EXPECT_EQ(third, 2);
  EXPECT_FALSE(host.isAnimating());
}

// .animation(curve, value) animates offset, rotation and trim when the tagged value changes, while
// the frame height change lands immediately.
TEST_F(AnimationFixture, ValueTaggedEffectsAnimateWhileLayoutJumps) {
  std::optional<StateHandle<bool>> moved;
  struct Mover {
    std::optional<StateHandle<bool>>* handle;
    View body(Ctx& ctx) const {
      auto on = ctx.state<bool>("on", false);
      *handle = on;
      // All three children change on the same bool; the whole stack is tagged with a 2 s linear
      // curve keyed on that bool.
      return VStack({View(Color::blue())
                         .frame({.width = 40, .height = on.get() ? 80.0 : 40.0})
                         .testId("sliding")
                         .offset(on.get() ? 100 : 0, 0),
                     View(Color::blue()).frame({.width = 40, .height = 80}).testId("turning").rotationEffect(on.get() ? 90 : 0),
                     Circle().trim(0, on.get() ? 1 : 0.5).testId("ring").frame({.width = 20, .height = 20})})
          .animation(Animation::linear(2), on.get());
    }
  };
  ScreenHost host(Mover{&moved});
  // The sliding box is 40 wide, so its centre is its left edge plus 20; offsets are measured from
  // here.
  const double centre = host.find(byId("sliding")).one().drawnBounds().origin.x + 20;
  moved->set(true);
  host.runUntilIdle();
  EXPECT_EQ(host.find(byId("sliding")).one().frame().size.height, 80);  // the size jumps
  struct Sample {
    double at;
    double offset;
    double turnedWidth;  // the bounding box of a 40 x 80 box turned by 45 deg per second
    double trimTo;
  };
  // At 1 s, halfway: offset 50 of 100; rotation 45°, so the 40 × 80 box spans 40·cos45 + 80·sin45
  // = 120/√2; trim goes from 0.5 to 1, so 0.75.
  const Sample samples[] = {{0, 0, 40, 0.5}, {1, 50, 120 / std::sqrt(2.0), 0.75}, {2, 100, 80, 1}};
  double now = 0;
  for (const Sample& s : samples) {
    host.advance(s.at - now);
    now = s.at;
    const Rect sliding = host.find(byId("sliding")).one().drawnBounds();
    EXPECT_NEAR(sliding.origin.x + 20 - centre, s.offset, 1e-6) << s.at;
    EXPECT_NEAR(host.find(byId("turning")).one().drawnBounds().size.width, s.turnedWidth, 1e-6) << s.at;
    EXPECT_NEAR(host.find(byId("ring")).one().shapeDrawing()->trimTo, s.trimTo, 1e-6) << s.at;
  }
}

// A view removed inside withAnimation stays drawn as a ghost while its transition runs, but taps
// neither hit it nor pass through to its old frame.
TEST_F(AnimationFixture, RemovedViewFadesAsAnUntappableGhost) {
  std::optional<StateHandle<bool>> shown;
  int taps = 0;
  struct Toggle {
    std::optional<StateHandle<bool>>* handle;
    int* taps;
    View body(Ctx& ctx) const {
      auto on = ctx.state<bool>("on", true);
      *handle = on;
      return ZStack({If(on.get(), Button("Bye", [t = taps] { ++*t; }).testId("bye").transition(Transition::opacity)),
                     If(!on.get(), Text::verbatim("Hello").testId("hello").transition(Transition::scale))});
    }
  };
  // The test owns the tap counter; the button's action increments it through the pointer.
  ScreenHost host(Toggle{&shown, &taps});
  const Rect bye = host.find(byId("bye")).one().frame();
  withAnimation(Animation::linear(1), [&] { shown->set(false); });
  host.runUntilIdle();
  host.advance(0.5);
  const NodeRef ghost = host.find(byId("bye")).one();
  EXPECT_TRUE(ghost.isGhost());
  EXPECT_TRUE(host.find(byText("Bye")).one().isGhost());  // and what it holds
  EXPECT_NEAR(ghost.effectiveOpacity(), 0.5, 1e-6);
  // Neither tapping the ghost node nor tapping the centre of where the button stood is handled.
  EXPECT_FALSE(host.tap(ghost).handled);
  EXPECT_FALSE(host.tap(Point{bye.origin.x + bye.size.width / 2, bye.origin.y + bye.size.height / 2}).handled);
  EXPECT_EQ(taps, 0);
  // The inserted view grows in meanwhile.
  const NodeRef hello = host.find(byId("hello")).one();
  EXPECT_FALSE(hello.isGhost());
  // The scale transition halfway through its 1 s draws the inserted text at half its laid-out
  // width.
  EXPECT_NEAR(hello.drawnBounds().size.width, hello.frame().size.width * 0.5, 1e-6);
  // 0.5 + 0.6 s is past the 1 s transition, so the ghost is gone and the text is at full size.
  host.advance(0.6);
  EXPECT_EQ(host.find(byId("bye")).count(), 0u) << host.dump();
  EXPECT_NEAR(host.find(byId("hello")).one().drawnBounds().size.width, hello.frame().size.width, 1e-6);

  // Brought back while fading out: it returns from the opacity it shows.
  withAnimation(Animation::linear(1), [&] { shown->set(true); });
  host.runUntilIdle();
  host.advance(0.5);
  // Reinserted at 0.5 s into its fade-in, the button is removed again and fades from 0.5 toward 0.
  withAnimation(Animation::linear(1), [&] { shown->set(false); });
  host.runUntilIdle();
  host.advance(0.25);
  // A quarter of a 1 s fade from 0.5 takes off 0.125, so the ghost shows 0.375 when it is brought
  // back and becomes a live view again from there.
  withAnimation(Animation::linear(1), [&] { shown->set(true); });
  host.runUntilIdle();
  EXPECT_NEAR(opacityOf(host, "bye"), 0.375, 1e-6);  // 0.5, a quarter of the way out
  ASSERT_EQ(host.find(byId("bye")).count(), 1u);
  EXPECT_FALSE(host.find(byId("bye")).one().isGhost());
  // After a full second the reinsertion has finished and the button responds to taps again.
  host.advance(1);
  EXPECT_TRUE(host.tap(host.find(byId("bye")).one()).handled);
  EXPECT_EQ(taps, 1);

  // An untagged removal leaves no ghost.
  shown->set(false);
  // The removal above was not in withAnimation, so no transition runs and the button vanishes at
  // once.
  host.runUntilIdle();
  EXPECT_EQ(host.find(byId("bye")).count(), 0u);
}

// A transition on a view inside a screen runs when only the view is removed, but when the whole
// screen is swapped out by the Switch, neither the view nor an existing ghost of it stays drawn.
TEST_F(AnimationFixture, AViewReplacedWithItsScreenLeavesNoGhost) {
  // A screen whose mark fades out when the screen itself changes stage, inside a
  // flow that replaces whole screens.
  struct Screen {
    std::optional<StateHandle<bool>>* marked;
    View body(Ctx& ctx) const {
      auto on = ctx.state<bool>("marked", true);
      *marked = on;
      return ZStack({View(Color::white()), If(on.get(), View(Color::system("systemGreen")).frame({.width = 100, .height = 100})
                                                     .transition(Transition::opacity)
                                                     .onAppear([] {})
                                                     .testId("mark"))});
    }
  };
  struct Flow {
    std::optional<StateHandle<int>>* step;
    std::optional<StateHandle<bool>>* marked;
    View body(Ctx& ctx) const {
      auto at = ctx.state<int>("step", 0);
      *step = at;
      // The step state picks which child the Switch shows; step 1 replaces the whole Screen with a
      // text.
      return Switch(static_cast<size_t>(at.get()), {View(Screen{marked}), Text::verbatim("Next screen").testId("next")});
    }
  };
  std::optional<StateHandle<int>> step;
  std::optional<StateHandle<bool>> marked;
  ScreenHost host(Flow{&step, &marked});
  const Rect mark = host.find(byId("mark")).one().frame();
  // Five points in from the mark's corner, where only the white backdrop should show once the mark
  // is gone.
  const Point inside{mark.origin.x + 5, mark.origin.y + 5};  // clear of the next screen's text

  // Within the screen the mark still fades out.
  withAnimation(Animation::linear(1), [&] { marked->set(false); });
  host.runUntilIdle();
  host.advance(0.5);
  EXPECT_NEAR(opacityOf(host, "mark"), 0.5, 1e-6);
  host.advance(1);
  withAnimation(Animation::linear(1), [&] { marked->set(true); });
  host.runUntilIdle();
  // Lets the 1 s fade-in of the reinserted mark finish before the screen change.
  host.advance(1.5);

  // Replaced with its screen, nothing of it is drawn, not even while the change animates...
  withAnimation(Animation::linear(1), [&] { step->set(1); });
  host.runUntilIdle();
  host.advance(0.3);
  EXPECT_EQ(host.find(byId("mark")).count(), 0u) << host.dump();
  EXPECT_EQ(host.find(byId("next")).count(), 1u);
  // Nothing green remains at that point: the pixel is the opaque white backdrop.
  EXPECT_EQ(host.pixel(inside.x, inside.y), (ColorComponents{1, 1, 1, 1}));

  // ...and one already fading when its screen goes is dropped with it.
  withAnimation(Animation::linear(1), [&] { step->set(0); });
  host.runUntilIdle();
  host.advance(1.5);
  withAnimation(Animation::linear(1), [&] { marked->set(false); });
  host.runUntilIdle();
  // A quarter into its fade the mark exists only as a ghost, which the next screen change must
  // drop.
  host.advance(0.25);
  EXPECT_EQ(host.find(byId("mark")).count(), 1u);
  withAnimation(Animation::linear(1), [&] { step->set(1); });
  host.runUntilIdle();
  host.advance(0.1);
  EXPECT_EQ(host.find(byId("mark")).count(), 0u) << host.dump();
}

// An animatable path is rebuilt at each sampled value, so the drawn shape follows the animation
// rather than jumping to the target.
TEST_F(AnimationFixture, AnimatablePathIsDrawnAtTheShownValue) {
  std::optional<StateHandle<double>> sweep;
  struct Wedge {
    std::optional<StateHandle<double>>* handle;
    View body(Ctx& ctx) const {
      auto degrees = ctx.state<double>("degrees", 0);
      *handle = degrees;
      // A bar as wide as the value, out of 100.
      return Path(nullptr)
          .animatable(degrees.get(),
                      [](const Rect& r, double v) {
                        PathData bar;
                        // The bar's width is v percent of the frame's width, so with a 100-wide
                        // frame it is v points wide.
                        bar.addRect({r.origin, {r.size.width * v / 100, r.size.height}});
                        return std::optional<PathData>(bar);
                      })
          .fill(Color::red())
          .testId("bar")
          .frame({.width = 100, .height = 10});
    }
  };
  ScreenHost host(Wedge{&sweep});
  const Rect frame = host.find(byId("bar")).one().frame();
  // Whether the bar covers the point `x` points into it (red over the white screen).
  auto covers = [&](double x) { return host.pixel(frame.origin.x + x, frame.origin.y + 5).g < 0.5; };
  EXPECT_FALSE(covers(1));
  withAnimation(Animation::linear(1), [&] { sweep->set(80); });
  host.runUntilIdle();
  // A quarter of a 0 → 80 linear second is 20.
  host.advance(0.25);  // 20 wide
  EXPECT_TRUE(covers(18));
  EXPECT_FALSE(covers(22));
  host.advance(1);  // 80 wide
  EXPECT_TRUE(covers(78));
  EXPECT_FALSE(covers(82));
}

// An animatable modifier calls its builder with each sampled value during a change, and stops
// building once the value rests.
TEST_F(AnimationFixture, AnimatableModifierBuildsItsBodyAtEachSampledValue) {
  std::optional<StateHandle<double>> fraction;
  // Shared so that the builder closure, copied into the view tree, appends to the same vector the
  // test reads.
  auto builds = std::make_shared<std::vector<double>>();
  struct Counter {
    std::optional<StateHandle<double>>* handle;
    std::shared_ptr<std::vector<double>> builds;
    View body(Ctx& ctx) const {
      auto value = ctx.state<double>("value", 0.2);
      *handle = value;
      auto seen = builds;
      return View(Color::white())
          .frame({.width = 100, .height = 100})
          .animatableModifier(value.get(), [seen](const View& content, double shown) {
            seen->push_back(shown);
            return content.overlay(Text::verbatim(std::to_string(static_cast<int>(shown * 100)) + "%").testId("label"));
          });
    }
  };
  ScreenHost host(Counter{&fraction, builds});
  auto label = [&] { return host.find(byId("label")).one().text(); };
  // Before any change the builder has run with the initial 0.2.
  EXPECT_EQ(label(), "20%");

  withAnimation(Animation::linear(1), [&] { fraction->set(0.8); });
  host.runUntilIdle();
  EXPECT_EQ(label(), "20%") << "the change starts from the value shown";
  // Halfway from 0.2 to 0.8 is 0.5, so "50%".
  host.advance(0.5);
  EXPECT_EQ(label(), "50%");
  // Sampled every 10 ms the label counts through the integers between.
  std::vector<std::string> shown{label()};
  // 60 steps of 10 ms run to 1.1 s, past the end, so the last label must reach 80%.
  for (int step = 0; step < 60; ++step) {
    host.advance(0.01);
    if (label() != shown.back()) shown.push_back(label());
  }
  // From 50 to 80 there are 31 labels; at least 25 distinct ones shows most integers were passed
  // through rather than skipped.
  EXPECT_GE(shown.size(), 25u);
  EXPECT_EQ(shown.back(), "80%");
  for (size_t i = 1; i < shown.size(); ++i) EXPECT_GT(std::stoi(shown[i]), std::stoi(shown[i - 1]));
  EXPECT_FALSE(host.isAnimating());

  // Counts builds after the animation ended, to show further time causes no extra builds.
  const size_t settled = builds->size();
  host.advance(1);
  EXPECT_EQ(builds->size(), settled) << "no builds once the value rests";
  EXPECT_DOUBLE_EQ(builds->back(), 0.8);

  fraction->set(0.3);  // untagged: the body is built with the new value at once
  host.runUntilIdle();
  EXPECT_EQ(label(), "30%");
}

// Removing a view mid-change freezes its ghost at the body it last built, even though the value it
// depends on keeps animating.
TEST_F(AnimationFixture, AnAnimatableModifierRemovedMidChangeFadesOutAsBuilt) {
  std::optional<StateHandle<double>> fraction;
  std::optional<StateHandle<bool>> shown;
  struct Gauge {
    std::optional<StateHandle<double>>* fraction;
    std::optional<StateHandle<bool>>* shown;
    View body(Ctx& ctx) const {
      auto value = ctx.state<double>("value", 0);
      auto on = ctx.state<bool>("on", true);
      *fraction = value;
      *shown = on;
      View gauge = View(Color::white()).frame({.width = 100, .height = 100}).animatableModifier(
          value.get(), [](const View& content, double v) {
            return content.overlay(Text::verbatim(std::to_string(static_cast<int>(v * 100))).testId("label"));
          });
      return ZStack({If(on.get(), gauge.transition(Transition::opacity))});
    }
  };
  ScreenHost host(Gauge{&fraction, &shown});
  withAnimation(Animation::linear(1), [&] { fraction->set(1); });
  host.runUntilIdle();
  host.advance(0.4);
  // 0.4 s into the 0 → 1 linear change, so 40.
  EXPECT_EQ(host.find(byId("label")).one().text(), "40");
  withAnimation(Animation::linear(1), [&] { shown->set(false); });
  host.runUntilIdle();
  host.advance(0.5);  // the ghost keeps the label it had; nothing builds it again
  EXPECT_EQ(host.find(byId("label")).one().text(), "40");
  // 0.5 + 1 s is past the 1 s fade-out, so the ghost and its label are gone.
  host.advance(1);
  EXPECT_EQ(host.find(byId("label")).count(), 0u);
}

namespace {
// A clock that moves a millisecond each time it is read, as a real one moves
// between two readings; its timers never fire.
class TickingClock final : public Quellora::platform::Clock {
 public:
  // Each read advances the returned time by one more millisecond from the start point; reads_ is
  // mutable so this const method can count.
  Quellora::platform::TimePoint now() const override { return start_ + std::chrono::milliseconds(++reads_); }
  // Only hands out increasing ids; nothing is stored, so the callback is never run.
  TimerId schedule(Quellora::platform::TimePoint, std::function<void()>) override { return ++timers_; }
  bool cancel(TimerId) override { return true; }
  // With no due time reported, nothing scheduled on this clock ever fires.
  std::optional<Quellora::platform::TimePoint> nextDue() const override { return std::nullopt; }

 private:
  Quellora::platform::TimePoint start_ = Quellora::platform::ManualClock::defaultStart();
  mutable int64_t reads_ = 0;
  TimerId timers_ = 0;
};
}  // namespace

// With a clock that moves on every read, an animatable modifier's build must still settle without
// throwing, and the shown value must lie strictly inside the change.
TEST_F(AnimationFixture, AnAnimatableModifierSettlesOnAClockThatMovesWhileItBuilds) {
  // Swaps the current services' clock for the ticking one before the host is built, so the host
  // reads this clock.
  Quellora::platform::Services::current().setClock(std::make_shared<TickingClock>());
  std::optional<StateHandle<double>> fraction;
  struct Gauge {
    std::optional<StateHandle<double>>* fraction;
    View body(Ctx& ctx) const {
      auto value = ctx.state<double>("value", 0);
      *fraction = value;
      return View(Color::white()).animatableModifier(value.get(), [](const View& content, double v) {
        // Over a 100 s linear change, v × 100000 equals the milliseconds elapsed, so the label
        // counts clock reads since the change began.
        return content.overlay(Text::verbatim(std::to_string(static_cast<int>(v * 100000))).testId("label"));
      });
    }
  };
  ScreenHost host(Gauge{&fraction});
  withAnimation(Animation::linear(100), [&] { fraction->set(1); });
  EXPECT_NO_THROW(host.runUntilIdle());
  // Five further frames, each reading the clock again; none may throw.
  for (int frame = 0; frame < 5; ++frame) EXPECT_NO_THROW(host.sample());
  const int shown = std::stoi(host.find(byId("label")).one().text());
  EXPECT_GT(shown, 0) << "milliseconds into the change";
  EXPECT_LT(shown, 100000);
}
