/*
 * Tests FaceTrackingScript, which reads JSON-lines scripts in two forms. parsePoseScript takes
 * keyframes of time, head angles, distance, offset and blinks, and turns them into steps every
 * 1/30 s. parseUpdates takes raw anchors and camera matrices. Bad input throws FaceScriptError,
 * whose text starts with the given file name and the line number. Further tests load the committed
 * scripts in the source tree, check that the capture scripts reach the head-turn segments and
 * blinks their names claim, and check the shape of the generic face mesh.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "HeadPose.h"
#include "platform/ar/FaceScriptError.h"
#include "platform/ar/FaceTrackingScript.h"
#include "platform/ar/GenericFaceMesh.h"

namespace Quellora::platform::ar {
namespace {

// A keyframe that passes every check, with all angles zero and a distance of 0.4.
const std::string kGood = R"({"t": 0, "pitch": 0, "yaw": 0, "roll": 0, "distance": 0.4, "offsetY": 0, "blinkL": 0, "blinkR": 0})";

// The error text of parsing `text`, empty when it parses.
std::string poseError(const std::string& text) {
  // The name passed in is the one the error text begins with, as in "pose.jsonl:2: ...".
  try {
    FaceTrackingScript::parsePoseScript(text, "pose.jsonl");
  } catch (const FaceScriptError& error) {
    return error.what();
  }
  return "";
}

// The same as poseError, for update scripts.
std::string updateError(const std::string& text) {
  try {
    FaceTrackingScript::parseUpdates(text, "raw.updates.jsonl");
  } catch (const FaceScriptError& error) {
    return error.what();
  }
  return "";
}

// Builds a keyframe at time t with pitch 1, yaw 2 and roll 3. It then replaces one field's value,
// or removes the field when the value is "<absent>". An empty field leaves the line as built.
std::string keyframe(const std::string& field, const std::string& value, double t = 1) {
  std::string line = R"({"t": T, "pitch": 1, "yaw": 2, "roll": 3, "distance": 0.4, "offsetY": 0, "blinkL": 0, "blinkR": 0})";
  // std::to_string writes six decimals, so t = 1 becomes "1.000000", still a valid JSON number.
  line.replace(line.find("T"), 1, std::to_string(t));
  if (field.empty()) return line;
  const size_t key = line.find("\"" + field + "\"");
  // The value begins two characters after the colon, past the colon and its space.
  const size_t start = line.find(':', key) + 2;
  const size_t end = line.find_first_of(",}", start);
  // The erase also takes the comma and space that follow the field, so removing yaw leaves
  // "pitch": 1, "roll": 3 as valid JSON.
  if (value == "<absent>") return line.erase(key, end + (line[end] == ',' ? 2 : 0) - key);
  return line.replace(start, end - start, value);
}

TEST(FaceTrackingScript, BadPoseScriptsAreRefusedNamingTheLine) {
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {kGood + "\n" + keyframe("yaw", "<absent>"), "pose.jsonl:2: missing \"yaw\""},
      {kGood + "\n" + keyframe("roll", "\"3\""), "pose.jsonl:2: \"roll\" is not a number"},
      {kGood + "\n" + keyframe("pitch", "1e999"), "pose.jsonl:2: not valid JSON"},
      {kGood + "\n" + keyframe("pitch", "-Infinity"), "pose.jsonl:2: not valid JSON"},
      {kGood + "\n" + keyframe("pitch", "NaN"), "pose.jsonl:2: not valid JSON"},
      {kGood + "\n" + keyframe("", "", 0), "pose.jsonl:2: \"t\" does not increase"},
      {kGood + "\n\n# comment\n" + keyframe("", "", 0.5) + "\n" + keyframe("", "", 0.25),
       "pose.jsonl:5: \"t\" does not increase"},
      {kGood + "\n" + keyframe("yaw", "180.5"), "pose.jsonl:2: \"yaw\" is outside -180...180 degrees"},
      {kGood + "\n" + keyframe("roll", "-181"), "pose.jsonl:2: \"roll\" is outside -180...180 degrees"},
      {kGood + "\n" + keyframe("distance", "-0.1"), "pose.jsonl:2: \"distance\" is negative"},
      {kGood + "\n" + keyframe("blinkL", "1.5"), "pose.jsonl:2: \"blinkL\" is outside 0...1"},
      {kGood + "\n" + keyframe("blinkL", "<absent>"), "pose.jsonl:2: missing \"blinkL\""},
      {keyframe("", "", -1), "pose.jsonl:1: \"t\" is negative"},
      {"[1, 2]", "pose.jsonl:1: not a JSON object"},
      {"", "pose.jsonl: no keyframes"},
      {"# only a comment\n\n", "pose.jsonl: no keyframes"},
  };
  for (const Case& c : cases) EXPECT_EQ(poseError(c.text), c.expected) << c.text;
}

TEST(FaceTrackingScript, UnknownKeysAndNullBlinksAreAccepted) {
  // The second keyframe has a null blinkL and an unknown "mood" key, and both are accepted.
  const auto script = FaceTrackingScript::parsePoseScript(
      kGood + "\n" + R"({"t": 0.1, "pitch": 0, "yaw": 0, "roll": 0, "distance": 0.4, "offsetY": 0, "blinkL": null, "blinkR": 0, "mood": "calm"})",
      "pose.jsonl");
  ASSERT_EQ(script.steps().size(), 4u);  // t = 0, 1/30, 2/30, 3/30
  // The null blinkL leaves eyeBlinkLeft out of the step at 1/30 s, while eyeBlinkRight, given at
  // both keyframes, is kept.
  EXPECT_FALSE(script.steps()[1].anchor->blendShapes.contains(BlendShapeLocation::eyeBlinkLeft));
  EXPECT_TRUE(script.steps()[1].anchor->blendShapes.contains(BlendShapeLocation::eyeBlinkRight));
}

TEST(FaceTrackingScript, ASingleKeyframeGivesOneStep) {
  // A single keyframe has nothing to interpolate towards, so the script has one step.
  EXPECT_EQ(FaceTrackingScript::parsePoseScript(kGood, "pose.jsonl").steps().size(), 1u);
}

// The sixteen numbers are read column by column: the last four form columns[3], which the test
// below reads for the translation.
constexpr const char* kIdentity = "[1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1]";

TEST(FaceTrackingScript, UpdateScriptsCarryRawAnchors) {
  // The first update has no anchor. The second has a face anchor with "frame": false. The third
  // has an anchor of kind "other".
  const std::string text = std::string(R"({"t": 0, "anchor": null, "camera": )") + kIdentity + "}\n" +
                           R"({"t": 0.5, "anchor": {"kind": "face", "transform": [1,0,0,0, 0,1,0,0, 0,0,1,0, 0.1,0.2,-0.3,1], "blendShapes": {"eyeBlinkRight": 0.7, "jawOpen": 0.2}}, "camera": )" +
                           kIdentity + ", \"frame\": false}\n" +
                           R"({"t": 0.75, "anchor": {"kind": "other", "transform": )" + kIdentity +
                           R"(}, "camera": )" + kIdentity + "}";
  const auto script = FaceTrackingScript::parseUpdates(text, "raw.updates.jsonl");
  ASSERT_EQ(script.steps().size(), 3u);
  EXPECT_FALSE(script.steps()[0].anchor);
  const auto& face = *script.steps()[1].anchor;
  EXPECT_TRUE(face.isFaceAnchor());
  EXPECT_FLOAT_EQ(face.transform.columns[3].z, -0.3f);
  // jawOpen is not kept, so only eyeBlinkRight remains.
  EXPECT_EQ(face.blendShapes.size(), 1u);
  EXPECT_FLOAT_EQ(face.blendShapes.at(BlendShapeLocation::eyeBlinkRight), 0.7f);
  EXPECT_FALSE(script.steps()[1].hasFrame);
  // t is in seconds, so 0.5 becomes 500 ms.
  EXPECT_EQ(script.steps()[1].at, std::chrono::milliseconds(500));
  EXPECT_FALSE(script.steps()[2].anchor->isFaceAnchor());
}

TEST(FaceTrackingScript, BadUpdateScriptsAreRefusedNamingTheLine) {
  const std::string camera = std::string(", \"camera\": ") + kIdentity;
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {R"({"t": 0, "anchor": null})", "raw.updates.jsonl:1: missing \"camera\""},
      {R"({"t": 0})" , "raw.updates.jsonl:1: missing \"anchor\""},
      {R"({"t": 0, "anchor": null, "camera": [1, 2]})", "raw.updates.jsonl:1: \"camera\" is not 16 numbers"},
      {R"({"t": 0, "anchor": {"kind": "face", "transform": [1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,1e999,1]})" + camera + "}",
       "raw.updates.jsonl:1: not valid JSON"},
      {R"({"t": 0, "anchor": {"kind": "face", "transform": [1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,null,1]})" + camera + "}",
       "raw.updates.jsonl:1: \"transform\" holds a value that is not a number"},
      {R"({"t": 0, "anchor": {"kind": "hand", "transform": [1]})" + camera + "}",
       "raw.updates.jsonl:1: \"kind\" is not \"face\" or \"other\""},
      {R"({"t": 0, "anchor": {"kind": "face", "transform": )" + std::string(kIdentity) +
           R"(, "blendShapes": {"eyeBlinkLeft": "x"}})" + camera + "}",
       "raw.updates.jsonl:1: \"eyeBlinkLeft\" is not a number"},
      {R"({"t": 1, "anchor": null)" + camera + "}\n" + R"({"t": 1, "anchor": null)" + camera + "}",
       "raw.updates.jsonl:2: \"t\" does not increase"},
      {"", "raw.updates.jsonl: no updates"},
  };
  // Unlike pose scripts, update scripts also refuse an equal t as "does not increase", and an
  // empty text reports "no updates".
  for (const Case& c : cases) EXPECT_EQ(updateError(c.text), c.expected) << c.text;
}

// Every committed script loads and plays for a while.
TEST(FaceTrackingScript, CommittedScriptsLoad) {
  // QUELLORA_SOURCE_DIR locates testing/face_tracking in the source tree.
  const char* source = std::getenv("QUELLORA_SOURCE_DIR");
  ASSERT_TRUE(source);
  size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(source) / "testing/face_tracking")) {
    // Only .jsonl files count. At least ten are expected, each giving two or more steps.
    if (entry.path().extension() != ".jsonl") continue;
    SCOPED_TRACE(entry.path().string());
    const auto script = FaceTrackingScript::load(entry.path());
    EXPECT_GE(script.steps().size(), 2u);
    ++count;
  }
  EXPECT_GE(count, 10u);
}

// The head-turn segment of a pose (pitch and yaw in degrees, 3 degree bands), -1 for none.
int segmentOf(double pitch, double yaw) {
  // Pitch and yaw within 3 degrees of zero count as a pure turn: segments 4 and 0 for positive and
  // negative pitch, 6 and 2 for positive and negative yaw. The rest are diagonals. For example,
  // pitch 10 with yaw 2 gives 4, and pitch 10 with yaw 8 gives 5.
  if (pitch > 0 && std::abs(yaw) <= 3) return 4;
  if (pitch < 0 && std::abs(yaw) <= 3) return 0;
  if (yaw > 0 && std::abs(pitch) <= 3) return 6;
  if (yaw < 0 && std::abs(pitch) <= 3) return 2;
  if (pitch > 0) return yaw > 0 ? 5 : 1;
  if (pitch < 0) return yaw > 0 ? 3 : 7;
  // This is reached only when pitch and yaw are both zero, since every other pose matches a branch
  // above.
  return -1;
}

// A summary of one script's face steps, compared against what its file name claims.
struct ScriptFacts {
  std::set<int> segments;  // reached by a head turn (pitch >= 5 or < -3, yaw >= 10 or < -7)
  bool blink = false;      // both coefficients reported, one above 0.5
  float highestBlink = 0;  // of any reported coefficient
};

// Loads a committed script, skips steps without a face anchor, and gathers the segments turned to,
// whether a full blink occurred, and the highest blend-shape value.
ScriptFacts factsOf(const std::string& file) {
  const char* source = std::getenv("QUELLORA_SOURCE_DIR");
  const auto script = FaceTrackingScript::load(std::filesystem::path(source) / "testing/face_tracking" / file);
  ScriptFacts facts;
  for (const auto& step : script.steps()) {
    if (!step.anchor || !step.anchor->isFaceAnchor()) continue;
    const Angles a = headPose(step.anchor->transform);
    // The thresholds are asymmetric: pitch 4 with yaw 9 is no turn, while pitch -4 with yaw 0
    // counts and lands in segment 0.
    if (a.pitch >= 5 || a.pitch < -3 || a.yaw >= 10 || a.yaw < -7) facts.segments.insert(segmentOf(a.pitch, a.yaw));
    const auto& shapes = step.anchor->blendShapes;
    // Every reported shape feeds highestBlink, so a one-eye script still records its 0.8.
    for (const auto& [location, value] : shapes) facts.highestBlink = std::max(facts.highestBlink, value);
    // The size check guards the at() calls, which throw when a shape is absent. A step missing a
    // coefficient therefore never counts as a blink, which is why missing_coefficients reaches 1.0
    // with no blink.
    if (shapes.size() == 2 && (shapes.at(BlendShapeLocation::eyeBlinkLeft) > 0.5f ||
                               shapes.at(BlendShapeLocation::eyeBlinkRight) > 0.5f))
      facts.blink = true;
  }
  return facts;
}

// The capture scripts do what their names say, judged by the capture's own rules.
TEST(FaceTrackingScript, CaptureScriptsReachTheSegmentsAndBlinksTheyName) {
  // half_blink peaks at exactly 0.5, which is not above 0.5, so it records no blink.
  struct Case {
    const char* file;
    size_t segments;
    bool blink;
    float highestBlink;
  } cases[] = {
      {"full_capture.jsonl", 8, true, 1.0f},      {"all_segments_no_blink.jsonl", 8, false, 0.0f},
      {"one_eye_blink.jsonl", 8, true, 0.8f},     {"half_blink.jsonl", 8, false, 0.5f},
      {"missing_coefficients.jsonl", 8, false, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const ScriptFacts facts = factsOf(c.file);
    EXPECT_EQ(facts.segments.size(), c.segments);
    EXPECT_FALSE(facts.segments.contains(-1));
    EXPECT_EQ(facts.blink, c.blink);
    EXPECT_NEAR(facts.highestBlink, c.highestBlink, 1e-6);
  }
}

TEST(GenericFaceMesh, IsAClosedListOfTrianglesOverItsVertices) {
  const auto mesh = genericFaceMesh();
  // 120 vertices and 2 × 9 × 11 triangles fit a 10 by 12 grid of vertices, with two triangles in
  // each of its 9 by 11 cells.
  EXPECT_EQ(mesh->vertexCount(), 120u);
  EXPECT_EQ(mesh->textureCoordinates.size(), mesh->vertexCount());
  EXPECT_EQ(mesh->triangleIndices.size() % 3, 0u);
  EXPECT_EQ(mesh->triangleCount(), 2u * 9 * 11);
  // Indices are int16_t, so both bounds are checked: no negative index and none past the last
  // vertex.
  for (int16_t index : mesh->triangleIndices) {
    EXPECT_GE(index, 0);
    EXPECT_LT(static_cast<size_t>(index), mesh->vertexCount());
  }
  // Texture coordinates must lie within the unit square, edges included.
  for (const float2& uv : mesh->textureCoordinates) {
    EXPECT_GE(uv.x, 0);
    EXPECT_LE(uv.x, 1);
    EXPECT_GE(uv.y, 0);
    EXPECT_LE(uv.y, 1);
  }
}

}  // namespace
}  // namespace Quellora::platform::ar
