#include "testing/support/FuzzRegression.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace Quellora::testing {

namespace fs = std::filesystem;

FuzzRegression::FuzzRegression(Entry entry, const std::string& corpus) : entry_(entry) {
  for (const auto& file : fs::directory_iterator(fs::path(QUELLORA_SOURCE_DIR) / "tests" / "fuzz" / "corpus" / corpus)) {
    std::ifstream in(file.path(), std::ios::binary);
    seeds_.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
}

void FuzzRegression::runSeeds() const {
  for (const Bytes& seed : seeds_) feed(seed);
}

void FuzzRegression::runAllShortInputs() const {
  feed(Bytes{});
  for (int a = 0; a < 256; ++a) {
    feed(Bytes{static_cast<uint8_t>(a)});
    for (int b = 0; b < 256; ++b) feed(Bytes{static_cast<uint8_t>(a), static_cast<uint8_t>(b)});
  }
}

void FuzzRegression::runMutatedSeeds(int rounds) const {
  if (seeds_.empty()) return;
  std::mt19937 random(9303);
  for (int round = 0; round < rounds; ++round) {
    Bytes input = seeds_[random() % seeds_.size()];
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < edits; ++i) {
      switch (random() % 3) {
        case 0:
          if (!input.empty()) input[random() % input.size()] = static_cast<uint8_t>(random());
          break;
        case 1:
          if (!input.empty()) input.resize(random() % input.size());
          break;
        default: input.push_back(static_cast<uint8_t>(random())); break;
      }
    }
    feed(input);
  }
}

}  // namespace Quellora::testing
