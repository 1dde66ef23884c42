// A whole passport read of a test passport with a 20 KB DG2 through the kit's
// PassportReader and the in-process session, for PACE with chip, active and
// passive authentication and for BAC with passive authentication. Reports per
// read the kit's own CPU time (the process's CPU time less the virtual chip's)
// beside the air time the exchanged bytes take at 424 and 106 kbit/s.
#include <benchmark/benchmark.h>

#include <time.h>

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

double cpuSeconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Counts what crosses the air gap and the CPU time the chip spends answering.
class CountingTag : public platform::Iso7816Tag {
 public:
  struct Totals {
    std::atomic<size_t> apdus{0};
    std::atomic<size_t> bytes{0};
    std::atomic<int64_t> chipNanoseconds{0};
  };
  CountingTag(std::shared_ptr<platform::Iso7816Tag> inner, Totals& totals) : inner_(std::move(inner)), totals_(totals) {}
  platform::ResponseAPDU sendCommand(const platform::CommandApdu& apdu) override {
    const double start = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    platform::ResponseAPDU response = inner_->sendCommand(apdu);
    totals_.chipNanoseconds += static_cast<int64_t>((cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - start) * 1e9);
    ++totals_.apdus;
    totals_.bytes += apdu.bytes().size() + response.data.size() + 2;
    return response;
  }

 private:
  std::shared_ptr<platform::Iso7816Tag> inner_;
  Totals& totals_;
};

// A test passport whose DG2 is about 20 KB; with PACE or BAC only.
testing::TestPassport passportWith20KbFace(bool pace) {
  testing::TestPassportOptions options;
  if (!pace) options.pace.clear();
  for (int side = 64;; side += 16) {
    options.faceWidth = side;
    options.faceHeight = side * 5 / 4;
    auto passport = testing::TestPassport::make(testing::TestPassport::specimenMrz(), options);
    if (passport.dataGroup(2).size() >= 20 * 1024) return passport;
  }
}

bool passedItsChecks(const NFCPassportModel& model, bool pace) {
  if (!model.passportDataNotTampered() || !model.passportCorrectlySigned()) return false;
  if (!pace) return model.BACStatus() == PassportAuthenticationStatus::success;
  return model.PACEStatus() == PassportAuthenticationStatus::success && model.activeAuthenticationPassed() &&
         model.chipAuthenticationStatus() == PassportAuthenticationStatus::success;
}

void readPassports(benchmark::State& state, bool pace) {
  const testing::TestPassport passport = passportWith20KbFace(pace);
  std::shared_ptr<testing::VirtualChip> chip = passport.chip();
  const testing::TemporaryFolder folder("quellora-bench");
  const auto masterList = folder.path() / "masterlist.pem";
  std::ofstream(masterList) << passport.masterListPem();
  CountingTag::Totals totals;
  auto sessions = std::make_shared<platform::InProcessSessionProvider>([&] {
    chip->reset();
    return std::make_shared<CountingTag>(std::make_shared<testing::VirtualChipTag>(chip), totals);
  });
  PassportReader reader(masterList, sessions);
  double processCpu = 0;
  for (auto _ : state) {
    const double start = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    auto model = reader.readPassport(passport.mrzKey());
    processCpu += cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - start;
    if (!passedItsChecks(*model, pace)) {
      state.SkipWithError("the read did not pass its checks");
      break;
    }
  }
  const double reads = static_cast<double>(state.iterations());
  const double bytes = static_cast<double>(totals.bytes.load()) / reads;
  const double kitMs = (processCpu - static_cast<double>(totals.chipNanoseconds.load()) * 1e-9) * 1e3 / reads;
  const double air424Ms = bytes * 8 / 424'000 * 1e3;
  state.counters["apdus"] = static_cast<double>(totals.apdus.load()) / reads;
  state.counters["bytes"] = bytes;
  state.counters["kit_cpu_ms"] = kitMs;
  state.counters["chip_cpu_ms"] = static_cast<double>(totals.chipNanoseconds.load()) * 1e-6 / reads;
  state.counters["air_424k_ms"] = air424Ms;
  state.counters["air_106k_ms"] = bytes * 8 / 106'000 * 1e3;
  state.counters["kit_share_424k_pct"] = 100 * kitMs / air424Ms;
  std::filesystem::remove(masterList);
}

void BM_PassportRead_PACE_CA_AA_PA(benchmark::State& state) { readPassports(state, true); }
void BM_PassportRead_BAC_PA(benchmark::State& state) { readPassports(state, false); }

// The read runs on the session's threads: wall time is what a caller waits.
BENCHMARK(BM_PassportRead_PACE_CA_AA_PA)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_PassportRead_BAC_PA)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
