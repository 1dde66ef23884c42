// libFuzzer entry over the service's wire-record decoders: arbitrary JSON text
// goes to each decoder. Only DecodingError may come out; any crash, sanitizer
// report, other exception or broken round trip is a finding.

#include <cstdlib>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "quellora/ApprovalRequest.h"
#include "quellora/ApprovalRequestData.h"
#include "quellora/ApprovalRequestTestingRequest.h"
#include "quellora/ApprovalResultData.h"
#include "quellora/AuthenticationDecisionRequest.h"
#include "quellora/AuthenticationDecisionResultData.h"
#include "quellora/AuthenticationRequest.h"
#include "quellora/AuthenticationResponse.h"
#include "quellora/VerificationRequest.h"
#include "quellora/VerificationResponse.h"
#include "sdk/DecodingError.h"
#include "sdk/JSONFields.h"
#include "service/LambdaResponse.h"
#include "service/models/AuthenticationPayload.h"
#include "service/models/DocumentData.h"
#include "service/models/OktaRegistrationRequest.h"
#include "service/models/OktaRegistrationResponse.h"
#include "service/models/RiskData.h"
#include "service/models/VerificationResponsePayload.h"

namespace {

using nlohmann::json;
using Quellora::DecodingError;

void check(bool condition) {
  if (!condition) std::abort();
}

// Runs `decode`; a DecodingError is a fine answer to hostile input.
void tolerate(const std::function<void()>& decode) {
  try {
    decode();
  } catch (const DecodingError&) {
  }
}

// Decodes with R and, when that works, checks that its encoding decodes to the same record.
template <class R>
void roundTrip(const json& input) {
  tolerate([&] {
    const R record = R::decode(input);
    check(R::decode(json::parse(record.encode().dump())) == record);
  });
}

template <class R>
void decodeOnly(const json& input) {
  tolerate([&] { R::decode(input); });
}

void fuzzRecords(const json& input) {
  using namespace Quellora;
  roundTrip<DocumentData>(input);
  roundTrip<RiskData>(input);
  roundTrip<AuthenticationRequest>(input);
  roundTrip<AuthenticationPayload>(input);
  roundTrip<ApprovalRequest>(input);
  roundTrip<AuthenticationDecisionRequest>(input);
  roundTrip<ApprovalRequestTestingRequest>(input);
  roundTrip<ApprovalRequestData>(input);
  roundTrip<OktaRegistrationRequest>(input);
  roundTrip<OktaRegistrationResponse>(input);
  decodeOnly<VerificationResponsePayload>(input);
  decodeOnly<ApprovalResultData>(input);
  decodeOnly<AuthenticationDecisionResultData>(input);
  decodeOnly<AuthenticationResponse>(input);
  tolerate([&] {
    const VerificationRequest request = VerificationRequest::decode(input);
    const VerificationRequest again = VerificationRequest::decode(json::parse(request.encode().dump()));
    check(again.toEncodableBody() == request.toEncodableBody());
  });
  tolerate([&] {
    const auto response = VerificationResponse::decode(input);
    check(VerificationResponse::decode(response->encode())->verificationData() == response->verificationData());
  });
  // The Okta reply travels as text inside an envelope.
  tolerate([&] { OktaRegistrationResponse::decode(LambdaResponse::decode(input).bodyJSON()); });
}

// Every value of the document, at any depth, through the lenient integer
// reader: a text it accepts is a sign and digits, and nothing else.
void fuzzLenient(const json& value) {
  const auto number = Quellora::lenientInteger(value);
  if (number && value.is_string()) {
    std::string digits = value.get<std::string>();
    if (digits.front() == '+' || digits.front() == '-') digits.erase(0, 1);
    check(!digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos);
    check(std::stoll(value.get<std::string>()) == *number);
  }
  if (value.is_structured()) {
    for (const auto& element : value) fuzzLenient(element);
  }
}

}  // namespace

#ifndef QUELLORA_RECORDS_FUZZ_ENTRY
#define QUELLORA_RECORDS_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

extern "C" int QUELLORA_RECORDS_FUZZ_ENTRY(const uint8_t* data, size_t size) {
  const json input = json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
  if (input.is_discarded()) return 0;
  fuzzRecords(input);
  fuzzLenient(input);
  return 0;
}
