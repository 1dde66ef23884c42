/*
 * expect and expectFailure append exchanges to a queue, and sendCommand consumes them in order.
 * Each command is recorded, the front exchange is popped and its bytes are compared. A mismatch or
 * a command past the end adds a gtest failure and throws a tag response error, so the code under
 * test sees a failed transceive.
 */
#include "testing/support/ScriptedTag.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

namespace Quellora::testing {

namespace {

// Writes upper-case hex with two digits per byte, so {0x0A, 0xFF} gives "0AFF"; digits holds the
// two characters plus the terminator.
std::string hex(const Bytes& bytes) {
  std::string text;
  char digits[3];
  for (uint8_t byte : bytes) {
    std::snprintf(digits, sizeof digits, "%02X", byte);
    text += digits;
  }
  return text;
}

}  // namespace

void ScriptedTag::expect(Bytes command, platform::ResponseAPDU answer) {
  script_.push_back({std::move(command), std::move(answer)});
}

void ScriptedTag::expectFailure(Bytes command, platform::NFCReaderError::Code code) {
  script_.push_back({std::move(command), std::nullopt, code});
}

platform::ResponseAPDU ScriptedTag::sendCommand(const platform::CommandApdu& apdu) {
  const Bytes bytes = apdu.bytes();
  // Recorded before any check, so received() also lists the command that broke the script.
  received_.push_back(bytes);
  if (script_.empty()) {
    ADD_FAILURE() << "command after the end of the script: " << hex(bytes);
    throw platform::NFCReaderError(platform::NFCReaderError::Code::readerTransceiveErrorTagResponseError);
  }
  // The exchange is consumed even when it does not match, so any later command is compared with
  // the exchanges after it.
  Exchange exchange = std::move(script_.front());
  script_.pop_front();
  if (bytes != exchange.command) {
    ADD_FAILURE() << "command " << received_.size() << " is " << hex(bytes) << ", expected "
                  << hex(exchange.command);
    throw platform::NFCReaderError(platform::NFCReaderError::Code::readerTransceiveErrorTagResponseError);
  }
  // An exchange with no answer came from expectFailure and throws the code stored with it.
  if (!exchange.answer) throw platform::NFCReaderError(exchange.failure);
  return *exchange.answer;
}

}  // namespace Quellora::testing
