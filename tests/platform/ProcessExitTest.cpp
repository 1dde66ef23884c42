#include <gtest/gtest.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include "platform/Services.h"
#include "platform/Task.h"
#include "platform/foundation/ClockWait.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/ManualClock.h"

namespace Quellora::platform {
namespace {

using namespace std::chrono_literals;

// As in a host linking a shared library that starts OpenSSL as it loads: OpenSSL,
// and with it its exit clean-up, starts before any of the kit's own start-up code.
__attribute__((constructor(101))) void startOpenSSLBeforeTheKit() {
  OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
}

// Each exit runs in a fresh run of this program, so OpenSSL starts at load as above.
class ProcessExitTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// A child that hangs past this is killed, failing its test.
constexpr unsigned kWatchdogSeconds = 60;

void hashRandomBytes() {
  std::array<unsigned char, 32> bytes{};
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  RAND_priv_bytes(bytes.data(), static_cast<int>(bytes.size()));
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), nullptr, EVP_sha256(), nullptr);
}

// As the enrolment's key generation: the prime search stops once the task is
// cancelled, so a loaded machine cannot hold the exit past its grace.
void generateRSAKey() {
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
  EVP_PKEY* key = nullptr;
  if (context && EVP_PKEY_keygen_init(context) == 1 && EVP_PKEY_CTX_set_rsa_keygen_bits(context, 2048) == 1) {
    EVP_PKEY_CTX_set_cb(context, [](EVP_PKEY_CTX*) { return Task::currentIsCancelled() ? 0 : 1; });
    EVP_PKEY_keygen(context, &key);
  }
  EVP_PKEY_free(key);
  EVP_PKEY_CTX_free(context);
}

enum class ExitingThread { main, another };

// Runs `work` over and over in a task until the task is cancelled, and exits (on
// the given thread) once the task is in its second round.
[[noreturn]] void exitWhileATaskLoops(void (*work)(), ExitingThread exiting) {
  auto rounds = std::make_shared<std::atomic<int>>(0);
  Task::run([rounds, work] {
    while (!Task::currentIsCancelled()) {
      ++*rounds;
      work();
    }
  });
  while (rounds->load() < 2) std::this_thread::yield();
  if (exiting == ExitingThread::another) std::thread([] { std::exit(0); }).join();
  std::exit(0);
}

// The worker pool outlives main, so a task may still be in OpenSSL while the
// process exits (the key generation configure starts, for one).
TEST_F(ProcessExitTest, AnExitWhileATaskIsInOpenSSLEndsCleanly) {
  const struct {
    const char* name;
    void (*work)();
    ExitingThread exiting;
  } cases[] = {
      {"random bytes and digests", hashRandomBytes, ExitingThread::main},
      {"RSA key generation", generateRSAKey, ExitingThread::main},
      {"random bytes and digests, exit from another thread", hashRandomBytes, ExitingThread::another},
      {"RSA key generation, exit from another thread", generateRSAKey, ExitingThread::another},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          alarm(kWatchdogSeconds);
          exitWhileATaskLoops(c.work, c.exiting);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

std::atomic<bool> taskRunning = false;

// A static object made by a task, after the first task started.
struct MadeByATask {
  ~MadeByATask() { std::fputs(taskRunning ? "gone under a running task\n" : "gone after the tasks\n", stderr); }
};

MadeByATask& madeByATask() {
  static MadeByATask made;
  return made;
}

// Static objects go once the tasks have ended, whenever they were made and
// whichever thread started the first task.
TEST_F(ProcessExitTest, AnExitFromTheMainThreadEndsTheTasksBeforeAnyStaticObjectGoes) {
  for (const bool fromAnotherThread : {false, true}) {
    SCOPED_TRACE(fromAnotherThread ? "first task started from another thread" : "first task started from main");
    EXPECT_EXIT(
        {
          alarm(kWatchdogSeconds);
          auto made = std::make_shared<std::atomic<bool>>(false);
          taskRunning = true;
          const auto start = [made] {
            Task::run([made] {
              madeByATask();
              *made = true;
              while (!Task::currentIsCancelled()) std::this_thread::yield();
              taskRunning = false;
            });
          };
          if (fromAnotherThread) {
            std::thread(start).join();
          } else {
            start();
          }
          while (!*made) std::this_thread::yield();
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), "gone after the tasks");
  }
}

// Exits while a task waits an hour on the services' manual clock, a wait its
// cancellation stops; `then` runs in the task after the wait (true: stopped).
[[noreturn]] void exitWhileATaskWaits(std::function<void(bool stopped)> then) {
  auto clock = std::make_shared<ManualClock>();
  Services::current().setClock(clock);
  Task::run([clock, then = std::move(then)] { then(!waitOnClock(*clock, 1h, Task::currentStopToken())); });
  while (clock->pendingTimers() == 0) std::this_thread::yield();
  std::exit(0);
}

// A task waiting (for a reply, or before a retry) is cancelled by the exit and
// ends; the exit goes on as soon as it has, not after a grace on the clock.
TEST_F(ProcessExitTest, AnExitCancelsTheRunningTasksAndGoesOnOnceTheyEnd) {
  EXPECT_EXIT(
      {
        alarm(kWatchdogSeconds);
        exitWhileATaskWaits([](bool stopped) {
          if (stopped) std::fputs("task stopped\n", stderr);
        });
      },
      ::testing::ExitedWithCode(0), "task stopped");
}

// Once the exit has begun, work queued (here by a task it cancelled) never starts.
TEST_F(ProcessExitTest, ATaskQueuedDuringTheExitNeverStarts) {
  EXPECT_EXIT(
      {
        alarm(kWatchdogSeconds);
        exitWhileATaskWaits([](bool) {
          auto ran = std::make_shared<std::atomic<bool>>(false);
          const Task late = Task::run([ran] { *ran = true; });
          late.wait();
          if (late.isCancelled() && !*ran) std::fputs("late task cancelled\n", stderr);
        });
      },
      ::testing::ExitedWithCode(0), "late task cancelled");
}

// A child of fork has none of its parent's threads: an exit there does not wait
// for the tasks the parent runs.
TEST_F(ProcessExitTest, AnExitInAForkedChildDoesNotWaitForItsParentsTasks) {
  GTEST_FLAG_SET(death_test_style, "fast");
  auto clock = std::make_shared<ManualClock>();
  auto queue = ConcurrentQueue::create("parent", clock, 1);
  const Task parentTask = Task::run(*queue, [clock] { waitOnClock(*clock, 1h, Task::currentStopToken()); });
  while (clock->pendingTimers() == 0) std::this_thread::yield();

  EXPECT_EXIT(
      {
        alarm(kWatchdogSeconds);
        Services::current().setClock(std::make_shared<ManualClock>());  // a grace that never passes
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  parentTask.cancel();
  parentTask.wait();
}

// A task that does not end when cancelled holds the exit up for a grace on the
// services' clock, not for ever.
// A task that ignores its cancellation holds the exit for the grace only: on the
// services' clock when it moves, in real time when nothing moves it.
TEST_F(ProcessExitTest, ATaskIgnoringItsCancellationHoldsTheExitOnlyForAGrace) {
  for (const bool clockMoves : {true, false}) {
    SCOPED_TRACE(clockMoves ? "the manual clock moves" : "nothing moves the manual clock");
    EXPECT_EXIT(
        {
          alarm(kWatchdogSeconds);
          auto clock = std::make_shared<ManualClock>();
          Services::current().setClock(clock);
          auto running = std::make_shared<std::atomic<bool>>(false);
          Task::run([running] {
            *running = true;
            for (;;) std::this_thread::yield();
          });
          while (!*running) std::this_thread::yield();
          if (clockMoves) {
            std::thread([clock] {
              for (;;) {
                clock->advance(100ms);
                std::this_thread::yield();
              }
            }).detach();
          }
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
}  // namespace Quellora::platform
