/*
 * Turns the two line-based script forms into timed steps. forEachObject parses each line into a
 * JSON object, and the field readers each check one key and throw FaceScriptError through Line,
 * naming the file and line. Pose lines become PoseKeyframe values that fromKeyframes samples at
 * kSampleRate; it interpolates between neighbouring keyframes and builds one Step per sample with
 * stepOf. Update lines become Steps directly. load chooses the form by file name.
 */
#include "platform/ar/FaceTrackingScript.h"

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/ar/FaceScriptError.h"
#include "platform/ar/GenericFaceMesh.h"
#include "platform/ar/SimdMath.h"

namespace Quellora::platform::ar {

namespace {

using nlohmann::json;

// The line being read, for error texts.
struct Line {
  const std::string& name;
  // Counted from 1 and including blank and comment lines, so it matches the line in the file.
  size_t number;

  // Never returns, so the checks that call it need no else branch.
  [[noreturn]] void fail(const std::string& what) const {
    throw FaceScriptError(name + ":" + std::to_string(number) + ": " + what);
  }
};

// Calls `each` with every non-blank, non-comment line parsed as a JSON object.
template <class Each>
void forEachObject(std::string_view text, const std::string& name, Each each) {
  size_t number = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view raw = text.substr(start, end - start);
    start = end + 1;
    ++number;
    // A line holding only spaces, tabs or a carriage return counts as blank.
    const size_t first = raw.find_first_not_of(" \t\r");
    if (first == std::string_view::npos || raw[first] == '#') continue;
    const Line line{name, number};
    // Parsed without exceptions, so a malformed line is reported with its line number instead of
    // the library's own message.
    json object = json::parse(raw, nullptr, false);
    if (object.is_discarded()) line.fail("not valid JSON");
    if (!object.is_object()) line.fail("not a JSON object");
    each(object, line);
  }
}

double number(const json& object, const char* key, const Line& line) {
  const auto it = object.find(key);
  if (it == object.end()) line.fail(std::string("missing \"") + key + "\"");
  if (!it->is_number()) line.fail(std::string("\"") + key + "\" is not a number");
  return it->get<double>();  // finite: the JSON reader refuses NaN and overflowing numbers
}

// A required key whose value may be null (not reported).
std::optional<double> optionalNumber(const json& object, const char* key, const Line& line) {
  const auto it = object.find(key);
  // Only an explicit null gives nullopt; an absent key still fails in number().
  if (it != object.end() && it->is_null()) return std::nullopt;
  return number(object, key, line);
}

bool flag(const json& object, const char* key, const Line& line) {
  const auto it = object.find(key);
  // Absent means true; null or any other non-boolean fails.
  if (it == object.end()) return true;
  if (!it->is_boolean()) line.fail(std::string("\"") + key + "\" is not true or false");
  return it->get<bool>();
}

double time(const json& object, const Line& line) {
  const double value = number(object, "t", line);
  if (value < 0) line.fail("\"t\" is negative");
  return value;
}

// Bounds are inclusive: 180 and -180 pass, 180.5 fails.
double angle(const json& object, const char* key, const Line& line) {
  const double value = number(object, key, line);
  if (std::abs(value) > 180) line.fail(std::string("\"") + key + "\" is outside -180...180 degrees");
  return value;
}

double coefficient(std::optional<double> value, const char* key, const Line& line) {
  // Callers pass only a set value; 0 and 1 both pass.
  if (*value < 0 || *value > 1) line.fail(std::string("\"") + key + "\" is outside 0...1");
  return *value;
}

PoseKeyframe keyframe(const json& object, const Line& line) {
  PoseKeyframe frame;
  frame.t = time(object, line);
  frame.pitch = angle(object, "pitch", line);
  frame.yaw = angle(object, "yaw", line);
  frame.roll = angle(object, "roll", line);
  frame.distance = number(object, "distance", line);
  if (frame.distance < 0) line.fail("\"distance\" is negative");
  frame.offsetY = number(object, "offsetY", line);
  frame.blinkL = optionalNumber(object, "blinkL", line);
  frame.blinkR = optionalNumber(object, "blinkR", line);
  if (frame.blinkL) coefficient(frame.blinkL, "blinkL", line);
  if (frame.blinkR) coefficient(frame.blinkR, "blinkR", line);
  frame.face = flag(object, "face", line);
  frame.frame = flag(object, "frame", line);
  return frame;
}

float4x4 matrix(const json& value, const char* key, const Line& line) {
  // Elements are read by columns, index c*4+r going to column c, row r, so indices 12 to 14 are
  // the translation.
  if (!value.is_array() || value.size() != 16) line.fail(std::string("\"") + key + "\" is not 16 numbers");
  float4x4 m;
  for (size_t c = 0; c < 4; ++c) {
    float v[4];
    for (size_t r = 0; r < 4; ++r) {
      const json& element = value[c * 4 + r];
      if (!element.is_number()) line.fail(std::string("\"") + key + "\" holds a value that is not a number");
      v[r] = element.get<float>();
    }
    m.columns[c] = float4{v[0], v[1], v[2], v[3]};
  }
  return m;
}

std::optional<Anchor> anchor(const json& object, const Line& line) {
  const auto it = object.find("anchor");
  if (it == object.end()) line.fail("missing \"anchor\"");
  // Null is allowed: that update carries no anchor.
  if (it->is_null()) return std::nullopt;
  if (!it->is_object()) line.fail("\"anchor\" is not an object or null");
  Anchor result;
  const auto kind = it->find("kind");
  if (kind == it->end() || !kind->is_string() || (*kind != "face" && *kind != "other"))
    line.fail("\"kind\" is not \"face\" or \"other\"");
  result.kind = *kind == "face" ? Anchor::Kind::face : Anchor::Kind::other;
  const auto transform = it->find("transform");
  if (transform == it->end()) line.fail("missing \"transform\"");
  result.transform = matrix(*transform, "transform", line);
  // An anchor for which isFaceAnchor() is false keeps only its transform; its blendShapes are not
  // read.
  if (!result.isFaceAnchor()) return result;
  result.geometry = genericFaceMesh();
  if (const auto shapes = it->find("blendShapes"); shapes != it->end()) {
    if (!shapes->is_object()) line.fail("\"blendShapes\" is not an object");
    for (const auto& [key, value] : shapes->items()) {
      const auto location = blendShapeLocationFromRawValue(key);
      // Names that blendShapeLocationFromRawValue does not recognise are skipped without error.
      if (!location) continue;
      // The key is present, so only a null value gives nullopt, and that shape stays unreported.
      const std::optional<double> v = optionalNumber(*shapes, key.c_str(), line);
      if (v) result.blendShapes[*location] = static_cast<float>(coefficient(v, key.c_str(), line));
    }
  }
  return result;
}

// duration_cast truncates to Duration's resolution, so times closer than one tick become equal.
Duration seconds(double t) { return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(t)); }

float radians(double degrees) { return static_cast<float>(degrees * std::numbers::pi / 180); }

double mix(double a, double b, double f) { return a + (b - a) * f; }

// Missing between two keyframes when either lacks it; at a keyframe, its own.
std::optional<double> mix(std::optional<double> a, std::optional<double> b, double f) {
  // Checked first so a keyframe keeps its own value next to a neighbour without one: blink 0.2
  // followed by null gives 0.2 at f = 0 but nullopt at f = 0.5.
  if (f == 0) return a;
  if (!a || !b) return std::nullopt;
  return mix(*a, *b, f);
}

// The pose at `t`, from keyframe `a` (at or before `t`) towards `b`; flags follow `a`.
PoseKeyframe interpolate(const PoseKeyframe& a, const PoseKeyframe& b, double t) {
  // f is 0 when b is a itself, past the last keyframe, which holds the pose at a.
  const double f = b.t > a.t ? (t - a.t) / (b.t - a.t) : 0;
  // Copying a carries face and frame over, so these flags switch at keyframes instead of blending.
  PoseKeyframe pose = a;
  pose.t = t;
  pose.pitch = mix(a.pitch, b.pitch, f);
  pose.yaw = mix(a.yaw, b.yaw, f);
  pose.roll = mix(a.roll, b.roll, f);
  pose.distance = mix(a.distance, b.distance, f);
  pose.offsetY = mix(a.offsetY, b.offsetY, f);
  pose.blinkL = mix(a.blinkL, b.blinkL, f);
  pose.blinkR = mix(a.blinkR, b.blinkR, f);
  return pose;
}

FaceTrackingScript::Step stepOf(const PoseKeyframe& pose) {
  // cameraTransform keeps the default identity, so pose scripts place the camera at the origin.
  FaceTrackingScript::Step step;
  step.at = seconds(pose.t);
  step.hasFrame = pose.frame;
  Anchor anchor;
  anchor.kind = pose.face ? Anchor::Kind::face : Anchor::Kind::other;
  anchor.transform = FaceTrackingScript::faceTransform(pose);
  if (pose.face) {
    anchor.geometry = genericFaceMesh();
    // Unset blinks are left out of the map rather than written as zero.
    if (pose.blinkL) anchor.blendShapes[BlendShapeLocation::eyeBlinkLeft] = static_cast<float>(*pose.blinkL);
    if (pose.blinkR) anchor.blendShapes[BlendShapeLocation::eyeBlinkRight] = static_cast<float>(*pose.blinkR);
  }
  step.anchor = std::move(anchor);
  return step;
}

std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw FaceScriptError(file.string() + ": cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

float4x4 FaceTrackingScript::faceTransform(const PoseKeyframe& pose) {
  const float4x4 rotation =
      rotationZ(-radians(pose.roll)) * rotationX(radians(pose.pitch)) * rotationY(-radians(pose.yaw));
  // Rotation comes first, then translation, so the face turns about its own centre: distance 0.4
  // and offsetY 0.1 put it at (0, 0.1, -0.4) for any angles.
  return translation(0, static_cast<float>(pose.offsetY), static_cast<float>(-pose.distance)) * rotation;
}

FaceTrackingScript FaceTrackingScript::fromKeyframes(const std::vector<PoseKeyframe>& keyframes) {
  FaceTrackingScript script;
  if (keyframes.empty()) return script;
  const double first = keyframes.front().t, last = keyframes.back().t;
  size_t next = 1;
  for (long k = 0;; ++k) {
    // Computed from k rather than by adding 1/30 each time, so rounding does not build up.
    const double t = first + static_cast<double>(k) / kSampleRate;
    // The tolerance keeps a sample that lands on the last keyframe despite rounding, and min below
    // clamps it to last. Keyframes at 0 and 1 s give 31 samples; k = 15 blends them halfway.
    if (t > last + 1e-9) break;
    while (next < keyframes.size() && keyframes[next].t <= t) ++next;
    const PoseKeyframe& a = keyframes[next - 1];
    const PoseKeyframe& b = next < keyframes.size() ? keyframes[next] : a;
    script.steps_.push_back(stepOf(interpolate(a, b, std::min(t, last))));
  }
  return script;
}

FaceTrackingScript FaceTrackingScript::parsePoseScript(std::string_view text, const std::string& name) {
  std::vector<PoseKeyframe> keyframes;
  forEachObject(text, name, [&](const json& object, const Line& line) {
    PoseKeyframe frame = keyframe(object, line);
    // Strictly increasing times are required because fromKeyframes walks the keyframes in order.
    if (!keyframes.empty() && frame.t <= keyframes.back().t) line.fail("\"t\" does not increase");
    keyframes.push_back(frame);
  });
  // A file of only blank or comment lines fails here rather than giving an empty script.
  if (keyframes.empty()) throw FaceScriptError(name + ": no keyframes");
  return fromKeyframes(keyframes);
}

FaceTrackingScript FaceTrackingScript::parseUpdates(std::string_view text, const std::string& name) {
  FaceTrackingScript script;
  forEachObject(text, name, [&](const json& object, const Line& line) {
    Step step;
    step.at = seconds(time(object, line));
    // Compared after conversion to Duration, so two times that truncate to the same tick fail
    // here.
    if (!script.steps_.empty() && step.at <= script.steps_.back().at) line.fail("\"t\" does not increase");
    step.anchor = anchor(object, line);
    const auto camera = object.find("camera");
    if (camera == object.end()) line.fail("missing \"camera\"");
    step.cameraTransform = matrix(*camera, "camera", line);
    step.hasFrame = flag(object, "frame", line);
    script.steps_.push_back(std::move(step));
  });
  if (script.steps_.empty()) throw FaceScriptError(name + ": no updates");
  return script;
}

FaceTrackingScript FaceTrackingScript::load(const std::filesystem::path& file) {
  const std::string text = readFile(file);
  const std::string name = file.filename().string();
  // The suffix is 14 characters, so the length check needs something before it: a file named only
  // ".updates.jsonl" is read as a pose script.
  const bool updates = name.size() > 14 && name.ends_with(".updates.jsonl");
  // Error texts name the full path, not just the file name.
  return updates ? parseUpdates(text, file.string()) : parsePoseScript(text, file.string());
}

}  // namespace Quellora::platform::ar
