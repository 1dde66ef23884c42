#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "quellora/Bytes.h"

// Runs a fuzz entry point inside an ordinary test: over its seed corpus,
// every short input and deterministic mutations of the seeds.
namespace Quellora::testing {

using FuzzFeed = std::function<void(const Bytes&)>;

// The files of the seed corpus `name` (tests/fuzz/corpus/`name`), as (file name, bytes).
std::vector<std::pair<std::string, Bytes>> fuzzSeeds(const std::string& name);
// The bytes of `file` in the seed corpus `corpus`; throws when there is no such file.
Bytes fuzzSeed(const std::string& corpus, const std::string& file);
// The empty input and every input of one or two bytes.
void feedShortInputs(const FuzzFeed& feed);
// `rounds` seeds, each with one to four bytes changed, dropped or appended.
void feedMutatedSeeds(const std::vector<std::pair<std::string, Bytes>>& seeds, const FuzzFeed& feed,
                      int rounds = 20000);

}  // namespace Quellora::testing
