// libFuzzer entry over the .strings table reader (strict and lenient) and the typed formatter (both
// read text from outside). Any crash, sanitizer report or broken invariant
// (abort) is a finding.

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/StringFormatter.h"
#include "platform/foundation/StringsTable.h"

// The regression test links this file under another entry name.
#ifndef QUELLORA_STRINGS_FUZZ_ENTRY
#define QUELLORA_STRINGS_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

namespace {

using namespace Quellora::platform;

void check(bool condition) {
  if (!condition) std::abort();
}

// Well-formed UTF-8 (the reader decodes and validates what it keeps).
bool isUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t n = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + n > text.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

void checkEntries(const StringsTable& table) {
  for (const auto& [key, value] : table.entries) {
    check(isUtf8(key) && isUtf8(value));
    check(key.find('\0') == std::string::npos && value.find('\0') == std::string::npos);
  }
}

void fuzzTable(std::string_view bytes) {
  checkEntries(StringsTable::parse(bytes));
  const StringsTable lenient = StringsTable::parse(bytes, StringsTable::Reading::lenient);
  checkEntries(lenient);
  check(lenient.error.empty() || lenient.entries.empty());  // text that cannot be decoded gives nothing
}

void fuzzFormat(std::string_view format) {
  static const std::vector<FormatArgument> arguments = {"text", 42, -7L, 3.5, 18446744073709551615ULL};
  const FormatResult result = formatString(format, arguments);
  if (!result.error.empty()) check(result.text == format);
}

}  // namespace

extern "C" int QUELLORA_STRINGS_FUZZ_ENTRY(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzzTable(bytes);
  fuzzFormat(bytes);
  return 0;
}
