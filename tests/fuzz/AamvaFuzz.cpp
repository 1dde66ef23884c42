// libFuzzer entry over the licence barcode parser: any text gives an answer,
// the same one each time, with no line feed inside a field.
// Any crash, sanitizer report or broken invariant (abort) is a finding.

#include <cstdlib>
#include <string>
#include <string_view>

#include "documents/AAMVABarcode.h"
#include "documents/PhotoID.h"
#include "quellora/LogManager.h"

// The regression test links this file under another entry name.
#ifndef QUELLORA_AAMVA_FUZZ_ENTRY
#define QUELLORA_AAMVA_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

namespace {

using namespace Quellora;

void check(bool condition) {
  if (!condition) std::abort();
}

void checkText(const std::optional<std::string>& value) { check(!value || value->find('\n') == std::string::npos); }

}  // namespace

extern "C" int QUELLORA_AAMVA_FUZZ_ENTRY(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    LogManager::setLogLevel(LogLevel::error);
    return true;
  }();
  (void)quiet;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const PhotoIDLicence licence = AAMVABarcode::parse(text);
  check(AAMVABarcode::parse(text) == licence);
  for (const auto* field : {&licence.driversLicenseNumber, &licence.firstName, &licence.middleName, &licence.lastName,
                            &licence.streetAddress, &licence.zipCode, &licence.gender, &licence.weightRangeCode}) {
    checkText(*field);
  }
  (void)AAMVABarcode::parseDate(text);
  (void)AAMVABarcode::getDriversLicenseNumber(text);
  PhotoID record;
  record.processBarcodeData(text);
  check(record.barcodeProcessed() && record.licence() == licence);
  return 0;
}
