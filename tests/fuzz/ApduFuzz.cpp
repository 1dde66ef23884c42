// libFuzzer entry over the command APDU parser, command protection and the
// unprotection of secure-messaging answers. Any crash, sanitizer report or
// broken invariant (abort) is a finding.

#include <cstdlib>

#include "chip/base/ZUDIvevaravIrarazError.h"
#include "chip/crypto/ByteUtils.h"
#include "chip/transport/SecureMessaging.h"
#include "platform/log/OSLog.h"
#include "platform/nfc/CommandApdu.h"

// The regression test links this file under another entry name.
#ifndef QUELLORA_APDU_FUZZ_ENTRY
#define QUELLORA_APDU_FUZZ_ENTRY LLVMFuzzerTestOneInput
// Only built under the default entry name; it swaps the log sink for one that drops every record.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Quellora::platform::OSLog::setSink([](const Quellora::platform::OSLogRecord&) {});
  return 0;
}
#endif

namespace {

using Quellora::Bytes;
using Quellora::ByteView;
using Quellora::ResponseAPDU;
using Quellora::SecureMessaging;
using Quellora::SecureMessagingSupportedAlgorithms;
using Quellora::ZUDIvevaravIrarazError;
using Quellora::platform::CommandApdu;
using Kind = ZUDIvevaravIrarazError::Kind;

void check(bool condition) {
  if (!condition) std::abort();
}

// The session of the ICAO Doc 9303 Part 11 example, so that its answers verify.
SecureMessaging session(SecureMessagingSupportedAlgorithms algorithm) {
  return SecureMessaging(algorithm, Quellora::hexRepToBin("979EC13B1CBFE9DCD01AB0FED307EAE5"),
                         Quellora::hexRepToBin("F1CB1F1FB5ADF208806B89DC579DC1F8"),
                         Quellora::hexRepToBin("887022120C06C227"));
}

void fuzzCommand(ByteView bytes) {
  std::optional<CommandApdu> apdu = CommandApdu::parse(bytes);
  if (!apdu) return;
  // A parsed command must reproduce its input bytes exactly, and its expected length stays between
  // -1 and 65536.
  check(apdu->bytes() == Bytes(bytes.begin(), bytes.end()));
  check(apdu->expectedResponseLength() >= -1 && apdu->expectedResponseLength() <= 65536);

  // A fresh session each time, so protection starts from the same counter on every input.
  SecureMessaging sm = session(SecureMessagingSupportedAlgorithms::DES);
  try {
    CommandApdu protectedApdu = sm.protect(*apdu);
    // Protection must set class 0x0C, keep the instruction, carry data and ask for the largest
    // answer length of its form, 65536 extended or 256 short.
    check(protectedApdu.instructionClass() == 0x0C);
    check(protectedApdu.instructionCode() == apdu->instructionCode());
    check(protectedApdu.hasData());
    check(protectedApdu.expectedResponseLength() == (protectedApdu.isExtended() ? 65536 : 256));
  } catch (const ZUDIvevaravIrarazError& e) {
    // Protection may refuse only with these two kinds; any other exception escapes and is a
    // finding.
    check(e.kind() == Kind::InvalidASN1Value || e.kind() == Kind::UnableToProtectAPDU);
  }
}

void fuzzAnswer(ByteView bytes, SecureMessagingSupportedAlgorithms algorithm) {
  SecureMessaging sm = session(algorithm);
  try {
    // The fuzz bytes become the answer body, paired with success status 0x90 0x00.
    ResponseAPDU plain = sm.unprotect({Bytes(bytes.begin(), bytes.end()), 0x90, 0x00});
    // Recovered data is always shorter than the protected body.
    check(plain.data.size() < bytes.size());
  } catch (const ZUDIvevaravIrarazError& e) {
    check(e.kind() == Kind::MissingMandatoryFields || e.kind() == Kind::InvalidResponseChecksum ||
          e.kind() == Kind::D087Malformed || e.kind() == Kind::CannotDecodeASN1Length ||
          e.kind() == Kind::UnableToUnprotectAPDU);
  }
  // Whether unprotect returns or throws, the counter must end one step past the value session()
  // starts from.
  check(sm.ssc() == Quellora::hexRepToBin("887022120C06C228"));
}

}  // namespace

// Each input runs through command parsing and protection, then answer unprotection under both DES
// and AES.
extern "C" int QUELLORA_APDU_FUZZ_ENTRY(const uint8_t* data, size_t size) {
  ByteView bytes(data, size);
  fuzzCommand(bytes);
  fuzzAnswer(bytes, SecureMessagingSupportedAlgorithms::DES);
  fuzzAnswer(bytes, SecureMessagingSupportedAlgorithms::AES);
  return 0;
}
