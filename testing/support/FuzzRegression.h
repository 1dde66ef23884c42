#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "quellora/Bytes.h"

namespace Quellora::testing {

// Runs a fuzz entry point under the ordinary test build: over its seed corpus,
// every input of up to two bytes, and deterministic mutations of the seeds.
class FuzzRegression {
 public:
  using Entry = int (*)(const uint8_t* data, size_t size);

  // `corpus` names a folder of tests/fuzz/corpus.
  FuzzRegression(Entry entry, const std::string& corpus);

  const std::vector<Bytes>& seeds() const { return seeds_; }
  void runSeeds() const;
  void runAllShortInputs() const;
  // Changed, dropped and appended bytes; the same inputs on every run.
  void runMutatedSeeds(int rounds) const;

 private:
  void feed(const Bytes& input) const { entry_(input.data(), input.size()); }

  Entry entry_;
  std::vector<Bytes> seeds_;
};

}  // namespace Quellora::testing
