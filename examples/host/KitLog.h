#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace QuelloraHost {

// Where the kit's own console and system log lines go while the host runs: inline
// (as in any host), or into a file so that standard output holds only the host's
// lines. Error lines reach standard error in both cases.
class KitLog {
 public:
  // The kit prints inline.
  KitLog();
  // Sends the kit's lines to `path` (truncated first unless `append`) for the rest of
  // the process; throws std::runtime_error when the file cannot be opened.
  KitLog(std::filesystem::path path, bool append);
  KitLog(const KitLog&) = delete;
  KitLog& operator=(const KitLog&) = delete;

  // Writes text the host got from the kit (the exported log) where the kit's lines go.
  void write(std::string_view text);
  // The closing lines: where the kit's lines are, how many and how many warnings or
  // errors they hold; nothing when they went inline. A file made for no line is removed.
  std::string finish();

  struct State;

 private:
  State* state_ = nullptr;
};

// The file the kit's log goes to when nothing names one: demo.log in the output
// folder, unless there is none or it lies in `sourceTree`; then a new temporary file.
std::filesystem::path defaultKitLogPath(const std::optional<std::filesystem::path>& outputFolder,
                                        const std::filesystem::path& sourceTree);

}  // namespace QuelloraHost
