#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chip/access/NFCViewDisplayMessage.h"
#include "chip/base/DataGroupId.h"
#include "chip/lds/NFCPassportModel.h"
#include "platform/nfc/TagReaderSessionProvider.h"

namespace Quellora {

// One passport read at a time: opens a tag reader session, takes exactly one
// ISO 7816 tag, runs the chip dialogue on it and hands back the model after
// passive authentication, or a ZUDIvevaravIrarazError. Each read and session
// has its own identity: late reports of an ended one never touch a newer read.
class PassportReader {
 public:
  // The sheet text to show instead of the message's own; none keeps it.
  using DisplayMessageHandler = std::function<std::optional<std::string>(const NFCViewDisplayMessage&)>;

  PassportReader(std::optional<std::filesystem::path> masterListURL,
                 std::shared_ptr<platform::TagReaderSessionProvider> sessions);
  // Ends a pending read with UserCanceled.
  ~PassportReader();
  PassportReader(const PassportReader&) = delete;
  PassportReader& operator=(const PassportReader&) = delete;

  bool passiveAuthenticationUsesOpenSSL() const;
  void setPassiveAuthenticationUsesOpenSSL(bool value);
  void setMasterListURL(std::optional<std::filesystem::path> masterListURL);
  // READ BINARY chunk size of every later read.
  void overrideNFCDataAmountToRead(int64_t amount);

  // Blocks until the read ends. A read still pending ends with UnexpectedError.
  std::shared_ptr<NFCPassportModel> readPassport(const std::string& mrzKey,
                                                 const std::vector<DataGroupId>& tags = {},
                                                 bool skipSecureElements = true, bool skipCA = false,
                                                 bool skipPACE = false, bool useExtendedMode = false,
                                                 DisplayMessageHandler customDisplayMessage = nullptr);
  // Ends the session with "Scan cancelled"; a pending read ends with UserCanceled.
  void cancelScan();

 private:
  class Core;
  std::shared_ptr<Core> core_;
};

}  // namespace Quellora
