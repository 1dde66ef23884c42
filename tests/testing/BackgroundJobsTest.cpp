#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "testing/support/ProgramRun.h"
#include "testing/support/TemporaryFolder.h"

namespace Quellora::testing {
namespace {

namespace fs = std::filesystem;

// The background jobs of the scripts that start a service (scripts/demo, scripts/check-install), with a
// service stand-in that forces the order: its line comes late, it ignores the first SIGTERM, or a Ctrl-C
// comes while it starts, while the script waits for it and while the host runs.
class BackgroundJobs : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* source = std::getenv("QUELLORA_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "run through ctest, which sets QUELLORA_SOURCE_DIR";
    helper_ = fs::path(source) / "scripts" / "lib" / "background-jobs.bash";
    // Notes its pid, writes its line after DELAY seconds into OUT (made only then) and runs until a
    // SIGTERM; "stubborn" ignores the first. As a background job of a script it ignores SIGINT.
    std::ofstream(service()) << R"(my ($pids, $out, $delay, $kind) = @ARGV;
open(my $list, ">>", $pids) or die; print $list "$$\n"; close $list;
$SIG{TERM} = sub { $SIG{TERM} = "DEFAULT" } if $kind eq "stubborn";
select(undef, undef, undef, $delay);
open(my $lines, ">", $out) or die;
print $lines "registration service listening on https://127.0.0.1:2\n";
print $lines "reference service listening on https://127.0.0.1:1\n";
close $lines;
sleep while 1;
)";
  }

  void TearDown() override {
    for (const pid_t pid : running()) ::kill(pid, SIGKILL);
  }

  fs::path service() const { return folder_.path() / "service.pl"; }

  // `body` as a script that sources the helper and stops its jobs at exit, as the scripts do, with
  // $service the stand-in's command (its output file and delay to follow) and $dir the test's folder.
  fs::path writeScript(const std::string& body) const {
    const fs::path script = folder_.path() / "script";
    std::ofstream(script) << "set -euo pipefail\nsource '" << helper_.string() << "'\n"
                          << "background_exit_trap background_stop\n"
                          << "dir='" << folder_.path().string() << "'\n"
                          << "service=(perl '" << service().string() << "' \"$dir/pids\")\n"
                          << body << "\n";
    return script;
  }

  // Runs `script` (ended, status 124, when it has not ended in 30 s: room for the start-up wait's own 10 s
  // and a stop's 3 s on a machine three times slower; killed 5 s later, as its stop ignores SIGTERM).
  static ProgramRun run(const fs::path& script) {
    return runProgram("timeout -k 5 30 bash '" + script.string() + "'");
  }

  // The stand-ins that still run (a pid taken over by another program since is not one of them).
  std::vector<pid_t> running() const {
    std::vector<pid_t> alive;
    std::ifstream pids(folder_.path() / "pids");
    for (pid_t pid; pids >> pid;) {
      std::ifstream status("/proc/" + std::to_string(pid) + "/stat");
      std::ifstream commandLine("/proc/" + std::to_string(pid) + "/cmdline");
      std::string line((std::istreambuf_iterator<char>(commandLine)), {});
      std::string stat;
      std::getline(status, stat);
      const bool zombie = stat.find(") Z ") != std::string::npos;
      if (!zombie && line.find(service().string()) != std::string::npos) alive.push_back(pid);
    }
    return alive;
  }

  std::string describeRunning() const {
    std::ostringstream text;
    for (const pid_t pid : running()) text << pid << " ";
    return text.str();
  }

  TemporaryFolder folder_{"quellora-jobs"};
  fs::path helper_;
};

// The start-up wait takes the line from a file the job has not made yet, and fails, showing the job's
// output, when the job ends without it.
TEST_F(BackgroundJobs, TheStartUpWaitToleratesAFileNotMadeYetAndAJobThatEnds) {
  const struct {
    const char* name;
    std::string body;
    std::string expected;
  } cases[] = {
      {"line after 0.2 s", R"sh("${service[@]}" "$dir/late.out" 0.2 plain &
job=$!
url="$(background_await_line "$dir/late.out" "reference service listening on " "$job")"
registration="$(background_await_line "$dir/late.out" "registration service listening on " "$job")"
echo "url $url"
echo "registration $registration")sh",
       "url https://127.0.0.1:1\nregistration https://127.0.0.1:2\n"},
      {"job ends", R"sh(bash -c 'echo "port 1 is in use"; exit 1' >"$dir/ended.out" 2>&1 &
background_await_line "$dir/ended.out" "reference service listening on " $! || echo "failed $?")sh",
       "port 1 is in use\nfailed 1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun run = BackgroundJobs::run(writeScript(c.body));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, c.expected);
  }
  EXPECT_TRUE(running().empty()) << "left running: " << describeRunning();
}

// A job that ignores the first SIGTERM (as one does that gets it while bash still starts it) is ended
// all the same, also where every poll of the stop takes a second (its wait is a second of the clock, not
// a count of polls), and a job stopped right after it was started, again and again, never stays.
TEST_F(BackgroundJobs, StopEndsAJobWhateverItsState) {
  const std::string stubborn = R"sh("${service[@]}" "$dir/service.out" 0 stubborn &
background_await_line "$dir/service.out" "reference service listening on " $! >/dev/null
background_stop
echo stopped)sh";
  const struct {
    const char* name;
    std::string body;
  } cases[] = {
      {"ignores the first SIGTERM", stubborn},
      {"ignores the first SIGTERM, each poll a second", "sleep() { command sleep 1; }\n" + stubborn},
      {"stopped while it starts", R"sh(for _ in {1..5}; do
  (background_exit_trap background_stop; "${service[@]}" "$dir/service.out" 0 plain &)
done
echo stopped)sh"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun run = BackgroundJobs::run(writeScript(c.body));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "stopped\n");
    EXPECT_TRUE(running().empty()) << "left running: " << describeRunning();
  }
}

// A Ctrl-C (SIGINT to the script's process group, as a terminal sends it) while the service starts,
// while the script waits for its line and while the host runs, and a SIGTERM to the script alone (as
// `kill PID` sends it) while the host runs: the script ends at once, and the service and the host with it.
TEST_F(BackgroundJobs, ACtrlCOrASIGTERMAtAnyMomentLeavesNothingBehind) {
  const std::string interruptGroup = "while kill -INT -- -$job 2>/dev/null; do sleep 0.05; done";
  const std::string terminateScript = "kill -TERM $job";
  const struct {
    const char* name;
    std::string body;
    const std::string& signal;
    const char* ended;
  } moments[] = {
      {"Ctrl-C while it starts", R"sh("${service[@]}" "$dir/service.out" 0 plain &
kill -INT -- -$$)sh",
       interruptGroup, "ended 130"},
      {"Ctrl-C while the script waits for its line", R"sh("${service[@]}" "$dir/service.out" 30 plain &
touch "$dir/ready"
background_await_line "$dir/service.out" "reference service listening on " $!)sh",
       interruptGroup, "ended 130"},
      // The host, as scripts/demo runs it (a stand-in that makes "ready" once it runs), in the foreground
      // and as a job the script waits for.
      {"Ctrl-C while the host runs", R"sh("${service[@]}" "$dir/service.out" 0 plain &
background_await_line "$dir/service.out" "reference service listening on " $! >/dev/null
"${service[@]}" "$dir/ready" 0 plain)sh",
       interruptGroup, "ended 130"},
      {"Ctrl-C while the script waits for its host", R"sh("${service[@]}" "$dir/service.out" 0 plain &
background_await_line "$dir/service.out" "reference service listening on " $! >/dev/null
background_run "${service[@]}" "$dir/ready" 0 plain)sh",
       interruptGroup, "ended 130"},
      {"SIGTERM while the script waits for its host", R"sh("${service[@]}" "$dir/service.out" 0 plain &
background_await_line "$dir/service.out" "reference service listening on " $! >/dev/null
background_run "${service[@]}" "$dir/ready" 0 plain)sh",
       terminateScript, "ended 143"},
  };
  for (const auto& moment : moments) {
    SCOPED_TRACE(moment.name);
    for (const char* file : {"ready", "service.out"}) fs::remove(folder_.path() / file);
    const fs::path script = writeScript(moment.body);
    // The script in a process group of its own (job control), signalled once it is ready: a Ctrl-C again
    // until its group is gone (bash lets a Ctrl-C pass that lands while a child of its ends normally). Its
    // output goes to a file, so that a script that goes on running does not hold the run past its time.
    const fs::path runner = folder_.path() / "runner";
    const fs::path said = folder_.path() / "script.out";
    std::ofstream(runner) << "set -m\nbash '" << script.string() << "' >'" << said.string() << "' 2>&1 & job=$!\n"
                          << "while kill -0 $job 2>/dev/null && [[ ! -e '" << (folder_.path() / "ready").string()
                          << "' ]]; do sleep 0.01; done\n"
                          << moment.signal << "\nwait $job\necho \"ended $?\"\n";
    const ProgramRun ended = run(runner);
    std::ifstream scriptOutput(said);
    EXPECT_NE(ended.output.find(moment.ended), std::string::npos)
        << ended.output << "the script said: " << std::string(std::istreambuf_iterator<char>(scriptOutput), {});
    EXPECT_TRUE(running().empty()) << "left running: " << describeRunning();
  }
}

}  // namespace
}  // namespace Quellora::testing
