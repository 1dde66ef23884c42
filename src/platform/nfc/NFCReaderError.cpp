/*
 * Maps each error code to a fixed description, which the constructor also passes to Error as its
 * message.
 */
#include "platform/nfc/NFCReaderError.h"

#include <string>

namespace Quellora::platform {

NFCReaderError::NFCReaderError(Code code) : Error(std::string(description(code))), code_(code) {}

std::string_view NFCReaderError::description(Code code) {
  switch (code) {
    case Code::readerErrorInvalidParameterLength: return "Invalid parameter length";
    case Code::readerTransceiveErrorTagConnectionLost: return "Tag connection lost";
    case Code::readerTransceiveErrorTagNotConnected: return "Tag is not connected";
    case Code::readerTransceiveErrorTagResponseError: return "Tag response error";
    case Code::readerTransceiveErrorPacketTooLong: return "Packet length has exceeded the limit";
    case Code::readerTransceiveErrorSessionInvalidated: return "Session invalidated";
    case Code::readerSessionInvalidationErrorUserCanceled: return "Session invalidated by user";
    case Code::readerSessionInvalidationErrorSessionTerminatedUnexpectedly: return "Session terminated unexpectedly";
  }
  // Reached only by a Code cast from an integer outside the enumerators, since every enumerator
  // returns above.
  return "Unknown NFC error";
}

}  // namespace Quellora::platform
