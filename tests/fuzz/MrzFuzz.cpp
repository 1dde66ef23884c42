// libFuzzer entry over the passport MRZ tools: repairs, scores, line order,
// parsing with its fallbacks and the check digits, on any two lines of text.
// Any crash, sanitizer report or broken invariant (abort) is a finding.

#include <cstdlib>
#include <string>
#include <string_view>

#include "documents/MRZLineOrder.h"
#include "documents/MRZRepair.h"
#include "documents/MRZScoring.h"
#include "quellora/LogManager.h"
#include "sdk/Utf8.h"

// The regression test links this file under another entry name.
#ifndef QUELLORA_MRZ_FUZZ_ENTRY
#define QUELLORA_MRZ_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

namespace {

using namespace Quellora;

void check(bool condition) {
  if (!condition) std::abort();
}

// A key only for a valid record (a document line of at least 44 characters,
// whatever the name line): 24 characters of the MRZ alphabet.
void checkRecord(const PassportMRZData& mrz) {
  const auto key = mrz.mrzKeyForRFID();
  check(!key || mrz.isValid());
  if (!key) return;
  check(key->size() == 24 && mrz.line2().size() >= 44);
  for (char c : *key) check((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '<');
}

}  // namespace

extern "C" int QUELLORA_MRZ_FUZZ_ENTRY(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    LogManager::setLogLevel(LogLevel::error);
    return true;
  }();
  (void)quiet;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const size_t split = bytes.find('\n');
  const std::string_view first = bytes.substr(0, split);
  const std::string_view second = split == std::string_view::npos ? std::string_view() : bytes.substr(split + 1);

  checkRecord(parsePassportMRZ(first, second));
  const std::string repairedFirst = MRZRepair::correctMRZOCRErrors(first);
  const std::string repairedSecond = MRZRepair::correctMRZOCRErrors(second);
  // Text recognition gives UTF-8; on such text the normal pass is idempotent.
  if (Utf8::isValid(second)) check(MRZRepair::correctMRZOCRErrors(repairedSecond) == repairedSecond);
  const auto fallback = MRZRepair::parsePassportMRZWithFallback(repairedFirst, repairedSecond);
  check(fallback.has_value());
  checkRecord(*fallback);
  checkRecord(MRZLineOrder::parsePassportMRZWithLineOrder(first, second));
  check(MRZScoring::enhancedScoreMRZString(first, MRZScoring::detectPassportCountry({std::string(first)})) >= 0);
  check(MRZScoring::scoreMRZString(second) >= 0);
  return 0;
}
