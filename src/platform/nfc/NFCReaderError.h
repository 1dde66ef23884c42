#pragma once

#include <string_view>

#include "quellora/Error.h"

namespace Quellora::platform {

// Failures of the NFC layer: a command that cannot be formed or an exchange
// with the tag that did not complete. what() is the code's description.
class NFCReaderError : public Error {
 public:
  enum class Code {
    readerErrorInvalidParameterLength,
    readerTransceiveErrorTagConnectionLost,
    readerTransceiveErrorTagNotConnected,
    readerTransceiveErrorTagResponseError,
    readerTransceiveErrorPacketTooLong,
    readerTransceiveErrorSessionInvalidated,
    readerSessionInvalidationErrorUserCanceled = 200,
    readerSessionInvalidationErrorSessionTerminatedUnexpectedly = 203,
  };

  explicit NFCReaderError(Code code);

  Code code() const { return code_; }
  static std::string_view description(Code code);

 private:
  Code code_;
};

}  // namespace Quellora::platform
