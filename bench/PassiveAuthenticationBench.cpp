// Passive authentication of a read passport against master lists of 10 to
// 2,000 CSCAs (the passport's own CSCA last), with the time to load each list;
// and the load of lists up to 10,000 certificates.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "chip/access/PassportReader.h"
#include "chip/crypto/MasterListTrustStore.h"
#include "platform/nfc/InProcessSessionProvider.h"
#include "testing/support/DocumentPKI.h"
#include "testing/support/VirtualChipTag.h"
#include "testing/virtual_chip/TestPassport.h"

namespace {

using namespace Quellora;

// Each process gets its own file through its pid, so two bench runs at once never share a list;
// for example, "masterlist-500.pem" becomes a name ending in that pid and "-masterlist-500.pem".
std::filesystem::path benchFile(const std::string& name) {
  return std::filesystem::temp_directory_path() / ("quellora-bench-" + std::to_string(::getpid()) + "-" + name);
}

// A master list of `count` CSCAs: other countries' first, then `last` (PEM text) when given.
std::filesystem::path masterListOf(size_t count, const std::string& last) {
  // Static, so the key is generated once and signs every certificate of every list built in this
  // process.
  static const openssl::Key key = testing::generateEcKey("P-256");
  std::vector<openssl::Certificate> others;
  // With `last` given, one place is left for it, so a count of 10 writes 9 other CSCAs and then
  // the passport's own, and the list still holds 10.
  const size_t otherCount = last.empty() ? count : count - 1;
  for (size_t i = 0; i < otherCount; ++i) {
    testing::CertificateOptions options;
    options.subject = {{"C", "XX"}, {"O", "Other State"}, {"CN", "CSCA " + std::to_string(i)}};
    // The first byte is never zero, and the next two are the index's bits 8–15 and 0–7, so serials
    // differ up to 65,535 certificates; for example, i = 300 gives {1, 1, 44}.
    options.serial = {static_cast<uint8_t>(1 + i % 100), static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)};
    options.ca = true;
    others.push_back(testing::makeCertificate(key.get(), options, nullptr, nullptr));
  }
  std::vector<X509*> certificates;
  for (auto& certificate : others) certificates.push_back(certificate.get());
  auto path = benchFile("masterlist-" + std::to_string(count) + ".pem");
  testing::writePemFile(path, certificates);
  // Appending puts the passport's CSCA after every other certificate; an empty `last` appends
  // nothing.
  std::ofstream(path, std::ios::app) << last;
  return path;
}

double millisecondsToLoad(const std::filesystem::path& path) {
  const auto start = std::chrono::steady_clock::now();
  auto store = MasterListTrustStore::load(path);
  // Keeps the load from being optimised away, so the timed span holds the whole parse.
  benchmark::DoNotOptimize(store);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// One read passport, kept for the checks.
struct ReadPassport {
  testing::TestPassport passport = testing::TestPassport::make(testing::TestPassport::specimenMrz());
  std::shared_ptr<NFCPassportModel> model;
  ReadPassport() {
    std::shared_ptr<testing::VirtualChip> chip = passport.chip();
    auto sessions = std::make_shared<platform::InProcessSessionProvider>(
        [chip] { return std::make_shared<testing::VirtualChipTag>(chip); });
    model = PassportReader(std::nullopt, sessions).readPassport(passport.mrzKey());
  }
};

void BM_PassiveAuthentication(benchmark::State& state) {
  // Static, so the passport is read once and shared by every list size.
  static ReadPassport read;
  const auto path = masterListOf(static_cast<size_t>(state.range(0)), read.passport.masterListPem());
  const double loadMs = millisecondsToLoad(path);
  read.model->verifyPassport(path);  // the first check loads the list
  for (auto _ : state) read.model->verifyPassport(path);
  // Only the state left by the final check is tested, after timing ends.
  if (!read.model->passportCorrectlySigned() || !read.model->passportDataNotTampered()) {
    state.SkipWithError("passive authentication failed");
  }
  state.counters["cscas"] = static_cast<double>(state.range(0));
  state.counters["load_ms"] = loadMs;
  std::filesystem::remove(path);
}
BENCHMARK(BM_PassiveAuthentication)->Arg(10)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_MasterListLoad(benchmark::State& state) {
  const auto path = masterListOf(static_cast<size_t>(state.range(0)), "");
  for (auto _ : state) {
    auto store = MasterListTrustStore::load(path);
    // The size check holds because an empty `last` makes every certificate one of the `count`
    // others.
    if (!store || store->size() != static_cast<size_t>(state.range(0))) state.SkipWithError("list not loaded");
  }
  // The rate multiplies the count by the iterations and divides by the time, and kInvert flips it,
  // so 2,000 certificates loaded in 40 ms report 20 µs each.
  state.counters["s_per_certificate"] = benchmark::Counter(
      static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  std::filesystem::remove(path);
}
BENCHMARK(BM_MasterListLoad)->Arg(500)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
