#include <gtest/gtest.h>

#include <filesystem>

#include "chip/base/ZUDIvevaravIrarazError.h"
#include "platform/Services.h"
#include "tests/chip/reader/VirtualReaderFixture.h"

namespace Quellora {
namespace {

size_t threadCount() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

// A reader waits for its reading tasks when it goes: nothing of a failed or
// cancelled read runs on after it.
TEST(PassportReaderTasksTest, FailedAndCancelledReadsEndWithTheReader) {
  platform::Services::current().clock();  // the kit's clock, made on first use, stamps the session's lines
  const size_t before = threadCount();
  for (int run = 0; run < 10; ++run) {
    {
      VirtualReader virtualReader;
      virtualReader.chip->faults().missingStatusObject = run % 2 == 0;
      if (run % 2 == 1) {
        virtualReader.interruptAt = 12;
        virtualReader.interrupt = [&] { virtualReader.reader.cancelScan(); };
      }
      EXPECT_THROW(virtualReader.reader.readPassport(virtualReader.passport.mrzKey()), ZUDIvevaravIrarazError);
    }
    EXPECT_EQ(threadCount(), before) << "run " << run;
  }
}

}  // namespace
}  // namespace Quellora
