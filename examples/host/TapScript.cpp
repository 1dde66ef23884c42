/*
 * Reads tap scripts in JSON Lines. load reads a whole file into text and hands it to parse, which
 * splits it into lines, skips blank ones and turns each other line into a TapStep through
 * readStep. The first refused line stops parsing and sets `error` with its one-based line number;
 * the steps before it are kept.
 */
#include "TapScript.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace QuelloraHost {

namespace {
// The step of one line, or the reason it is refused.
std::optional<std::string> readStep(const std::string& text, TapStep& step) {
  // Parsing without exceptions returns a discarded value for bad JSON, so a malformed line becomes
  // a message instead of throwing.
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return "not a JSON object";
  const auto at = json.find("at");
  // Refuses a missing, non-numeric, infinite, NaN or negative time; 1.5 passes and becomes `at`.
  if (at == json.end() || !at->is_number() || !std::isfinite(at->get<double>()) || at->get<double>() < 0) {
    return "\"at\" must be a number of seconds, not negative";
  }
  step.at = at->get<double>();
  const auto tap = json.find("tap");
  const auto type = json.find("type");
  // Both keys present or both absent compare equal, so {"at":1} and one with both "tap" and "type"
  // are each refused.
  if ((tap != json.end()) == (type != json.end())) return "needs one of \"tap\" and \"type\"";
  if (tap != json.end()) {
    if (!tap->is_string() || tap->get<std::string>().empty()) return "\"tap\" must be a text or \"#testId\"";
    step.target = tap->get<std::string>();
  } else {
    // An empty text is accepted for typing, unlike an empty tap target.
    if (!type->is_string()) return "\"type\" must be a text";
    step.text = type->get<std::string>();
  }
  return std::nullopt;
}
}  // namespace

TapScript TapScript::parse(const std::string& text) {
  TapScript script;
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    // Lines holding only spaces, tabs or a carriage return (as in CRLF files) are skipped but
    // still counted, so the numbers in errors match the file.
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    TapStep step;
    step.line = number;
    if (auto problem = readStep(line, step)) {
      script.error = "line " + std::to_string(number) + ": " + *problem;
      break;
    }
    script.steps.push_back(step);
  }
  return script;
}

TapScript TapScript::load(const std::filesystem::path& path) {
  // Binary mode passes the bytes on unchanged; carriage returns are dealt with by parse.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    TapScript script;
    script.error = "cannot read the tap script " + path.string();
    return script;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return parse(text.str());
}

}  // namespace QuelloraHost
