/*
 * Feeds a fuzz target from an ordinary test with three kinds of input: seed files from the corpus
 * directory set by the build, every input of up to two bytes, and a repeatable stream of randomly
 * edited seeds.
 */
#include "testing/support/FuzzRegression.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace Quellora::testing {

namespace {

Bytes contentsOf(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("no fuzz seed " + path.string());
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

std::vector<std::pair<std::string, Bytes>> fuzzSeeds(const std::string& name) {
  std::vector<std::pair<std::string, Bytes>> seeds;
  // Directory order is unspecified, so seeds arrive in no set order; a missing corpus folder
  // throws.
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(QUELLORA_FUZZ_CORPUS_DIR) / name)) {
    seeds.emplace_back(entry.path().filename().string(), contentsOf(entry.path()));
  }
  return seeds;
}

Bytes fuzzSeed(const std::string& corpus, const std::string& file) {
  return contentsOf(std::filesystem::path(QUELLORA_FUZZ_CORPUS_DIR) / corpus / file);
}

void feedShortInputs(const FuzzFeed& feed) {
  feed(Bytes{});
  // Together with the empty input this makes 1 + 256 + 65536 = 65793 calls.
  for (int a = 0; a < 256; ++a) {
    feed(Bytes{static_cast<uint8_t>(a)});
    for (int b = 0; b < 256; ++b) feed(Bytes{static_cast<uint8_t>(a), static_cast<uint8_t>(b)});
  }
}

void feedMutatedSeeds(const std::vector<std::pair<std::string, Bytes>>& seeds, const FuzzFeed& feed, int rounds) {
  if (seeds.empty()) return;
  // A fixed seed makes every run feed the same sequence of inputs.
  std::mt19937 random(9303);
  for (int round = 0; round < rounds; ++round) {
    Bytes input = seeds[random() % seeds.size()].second;
    int edits = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < edits; ++i) {
      switch (random() % 3) {
        case 0:
          if (!input.empty()) input[random() % input.size()] = static_cast<uint8_t>(random());
          break;
        case 1:
          // Truncates to a length below the current one, so a one-byte input becomes empty.
          if (!input.empty()) input.resize(random() % input.size());
          break;
        default: input.push_back(static_cast<uint8_t>(random())); break;
      }
    }
    feed(input);
  }
}

}  // namespace Quellora::testing
