#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace QuelloraHost {

// One line of a tap script: at `at` seconds, tap the button or text shown as
// `target` ("#id" names a test id), or type `text` into the text field.
struct TapStep {
  int line = 0;
  double at = 0;
  std::string target;               // for a tap
  std::optional<std::string> text;  // for typing
};

// A tap script in JSON Lines: {"at": s, "tap": "text" | "#testId"} or {"at": s, "type": "text"}.
// Blank lines are skipped. A line that does not parse ends the steps there and is kept as `error`.
struct TapScript {
  std::vector<TapStep> steps;
  std::optional<std::string> error;  // "line N: ..." for the first bad line

  static TapScript parse(const std::string& text);
  static TapScript load(const std::filesystem::path& path);
};

}  // namespace QuelloraHost
