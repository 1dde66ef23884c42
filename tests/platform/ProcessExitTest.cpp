#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

#include "platform/Task.h"

namespace Quellora::platform {
namespace {

// The worker pool outlives main, so a task may still be in OpenSSL while the
// process exits (key generation started by configure, for one).
TEST(ProcessExitTest, AnExitWhileATaskIsInOpenSSLEndsCleanly) {
  EXPECT_EXIT(
      {
        auto busy = std::make_shared<std::atomic<int>>(0);
        Task::run([busy] {
          std::array<unsigned char, 32> bytes{};
          std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
          for (;;) {
            RAND_priv_bytes(bytes.data(), static_cast<int>(bytes.size()));
            EVP_Digest(bytes.data(), bytes.size(), digest.data(), nullptr, EVP_sha256(), nullptr);
            ++*busy;
          }
        });
        while (busy->load() < 100) std::this_thread::yield();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace Quellora::platform
