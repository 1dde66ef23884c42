#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

#include "platform/nfc/CommandApdu.h"
#include "platform/nfc/Iso7816Tag.h"
#include "platform/nfc/NFCReaderError.h"
#include "platform/nfc/ResponseAPDU.h"
#include "quellora/Bytes.h"

namespace Quellora::testing {

// A tag that plays a script: each command must equal the next expected one,
// byte for byte, and gets the answer (or failure) scripted for it. A command
// off the script or past its end records a test failure and fails the exchange.
class ScriptedTag : public platform::Iso7816Tag {
 public:
  // Expects `command` (its encoded bytes) and answers `answer`.
  void expect(Bytes command, platform::ResponseAPDU answer);
  // Expects `command` and fails the exchange with `code`.
  void expectFailure(Bytes command, platform::NFCReaderError::Code code);

  platform::ResponseAPDU sendCommand(const platform::CommandApdu& apdu) override;

  // Every command received, as encoded bytes, in order.
  const std::vector<Bytes>& received() const { return received_; }
  // How many scripted exchanges have not happened yet.
  size_t remaining() const { return script_.size(); }

 private:
  struct Exchange {
    Bytes command;
    std::optional<platform::ResponseAPDU> answer;
    platform::NFCReaderError::Code failure = platform::NFCReaderError::Code::readerTransceiveErrorTagResponseError;
  };

  std::deque<Exchange> script_;
  std::vector<Bytes> received_;
};

}  // namespace Quellora::testing
