// CPU time of a whole passport read (PACE, chip authentication, active
// authentication, passive authentication) of a test passport with a 20 KB DG2,
// through the kit's PassportReader and the in-process session.
#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>

#include "chip/access/PassportReader.h"
#include "platform/nfc/InProcessSessionProvider.h"
#include "testing/support/TemporaryFolder.h"
#include "testing/support/VirtualChipTag.h"
#include "testing/virtual_chip/TestPassport.h"

namespace {

using namespace Quellora;

// Counts what crosses the air gap.
class CountingTag : public platform::Iso7816Tag {
 public:
  CountingTag(std::shared_ptr<platform::Iso7816Tag> inner, std::atomic<size_t>& apdus, std::atomic<size_t>& bytes)
      : inner_(std::move(inner)), apdus_(apdus), bytes_(bytes) {}
  platform::ResponseAPDU sendCommand(const platform::CommandApdu& apdu) override {
    platform::ResponseAPDU response = inner_->sendCommand(apdu);
    ++apdus_;
    bytes_ += apdu.bytes().size() + response.data.size() + 2;
    return response;
  }

 private:
  std::shared_ptr<platform::Iso7816Tag> inner_;
  std::atomic<size_t>& apdus_;
  std::atomic<size_t>& bytes_;
};

// A face image whose DG2 is about 20 KB.
testing::TestPassport passportWith20KbFace() {
  testing::TestPassportOptions options;
  for (int side = 64;; side += 16) {
    options.faceWidth = side;
    options.faceHeight = side * 5 / 4;
    auto passport = testing::TestPassport::make(testing::TestPassport::specimenMrz(), options);
    if (passport.dataGroup(2).size() >= 20 * 1024) return passport;
  }
}

void BM_FullPassportRead(benchmark::State& state) {
  static const testing::TestPassport passport = passportWith20KbFace();
  std::shared_ptr<testing::VirtualChip> chip = passport.chip();
  const testing::TemporaryFolder folder("quellora-bench");
  const auto masterList = folder.path() / "masterlist.pem";
  std::ofstream(masterList) << passport.masterListPem();
  std::atomic<size_t> apdus{0};
  std::atomic<size_t> bytes{0};
  auto sessions = std::make_shared<platform::InProcessSessionProvider>([&] {
    chip->reset();
    return std::make_shared<CountingTag>(std::make_shared<testing::VirtualChipTag>(chip), apdus, bytes);
  });
  PassportReader reader(masterList, sessions);
  for (auto _ : state) {
    auto model = reader.readPassport(passport.mrzKey());
    if (!model->passportDataNotTampered() || !model->activeAuthenticationPassed() ||
        model->chipAuthenticationStatus() != PassportAuthenticationStatus::success) {
      state.SkipWithError("the read did not pass its checks");
      break;
    }
  }
  const double reads = static_cast<double>(state.iterations());
  state.counters["apdus"] = benchmark::Counter(static_cast<double>(apdus.load()) / reads);
  state.counters["bytes"] = benchmark::Counter(static_cast<double>(bytes.load()) / reads);
  state.counters["dg2_bytes"] = benchmark::Counter(static_cast<double>(passport.dataGroup(2).size()));
  std::filesystem::remove(masterList);
}
// The read runs on the session's threads: wall time is what a caller waits.
BENCHMARK(BM_FullPassportRead)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
