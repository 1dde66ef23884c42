// libFuzzer entry over the verification payload reader: any text is read
// without a crash or exception, and an object payload's branches keep their rules.

#include <cstdlib>
#include <string_view>

#include "verification/VerificationPayload.h"

#ifndef QUELLORA_PAYLOAD_FUZZ_ENTRY
#define QUELLORA_PAYLOAD_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

extern "C" int QUELLORA_PAYLOAD_FUZZ_ENTRY(const uint8_t* data, size_t size) {
  using Quellora::VerificationPayload;
  const auto payload = VerificationPayload::read(std::string_view(reinterpret_cast<const char*>(data), size));
  const bool object = payload.kind == VerificationPayload::Kind::object;
  if (payload.information && !payload.person) std::abort();
  if (!object && (payload.accountNumber || payload.document || payload.person)) std::abort();
  if ((payload.kind == VerificationPayload::Kind::notJSON) == payload.error.empty()) std::abort();
  return 0;
}
