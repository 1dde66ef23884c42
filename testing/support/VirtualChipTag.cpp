/*
 * Passes each encoded command to the virtual chip and splits the raw reply into its data and the
 * two trailing status bytes.
 */
#include "testing/support/VirtualChipTag.h"

#include "platform/nfc/NFCReaderError.h"

namespace Quellora::testing {

platform::ResponseAPDU VirtualChipTag::sendCommand(const platform::CommandApdu& apdu) {
  Bytes answer = chip_->transmit(apdu.bytes());
  // A reply shorter than two bytes, including the empty reply of a dropped answer, has no status
  // word and becomes a tag response error.
  if (answer.size() < 2) {
    throw platform::NFCReaderError(platform::NFCReaderError::Code::readerTransceiveErrorTagResponseError);
  }
  platform::ResponseAPDU response;
  // For the reply 6F 01 90 00: sw1 is 0x90, sw2 is 0x00 and the data is 6F 01.
  response.sw1 = answer[answer.size() - 2];
  response.sw2 = answer[answer.size() - 1];
  answer.resize(answer.size() - 2);
  response.data = std::move(answer);
  return response;
}

}  // namespace Quellora::testing
