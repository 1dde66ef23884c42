#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "chip/base/DataGroupId.h"
#include "chip/transport/ResponseAPDU.h"
#include "chip/transport/SecureMessaging.h"
#include "platform/nfc/CommandApdu.h"
#include "platform/nfc/Iso7816Tag.h"
#include "quellora/Bytes.h"

namespace Quellora {

// The road of every command of one chip read: protects it when secure
// messaging is set, sends it, completes chained answers, unprotects the answer
// and turns every status but 90 00 into a ZUDIvevaravIrarazError. Carries the
// chip commands and the file reading. One command at a time.
class TagReader {
 public:
  using Progress = std::function<void(int)>;

  static constexpr int64_t kDefaultDataLengthToRead = 160;
  // Limits of one answer chained with GET RESPONSE.
  static constexpr size_t kMaxGetResponses = 300;
  static constexpr size_t kMaxChainedBytes = 65536 + 1024;
  // READ BINARY offsets from here on travel in DO'54' of the odd instruction.
  static constexpr int64_t kFirstOddInstructionOffset = 0x8000;

  explicit TagReader(std::shared_ptr<platform::Iso7816Tag> tag);
  virtual ~TagReader() = default;

  const std::shared_ptr<platform::Iso7816Tag>& tag() const { return tag_; }
  const std::shared_ptr<SecureMessaging>& secureMessaging() const { return secureMessaging_; }
  void setSecureMessaging(std::shared_ptr<SecureMessaging> secureMessaging) {
    secureMessaging_ = std::move(secureMessaging);
    secureMessagingProven_ = false;
  }
  // True once an answer under the current secure-messaging session has passed its MAC check.
  bool secureMessagingProven() const { return secureMessagingProven_; }
  int64_t maxDataLengthToRead() const { return maxDataLengthToRead_; }
  const Progress& progress() const { return progress_; }
  void setProgress(Progress progress) { progress_ = std::move(progress); }

  // Chunk size of the file reading, 1 to 65536 (else InvalidDataPassed).
  virtual void overrideDataAmountToRead(int64_t newAmount);
  // Back to 160 when above it.
  virtual void reduceDataReadingAmount();
  // The whole file of a data group; UnsupportedDataGroup for Unknown.
  virtual Bytes readDataGroup(DataGroupId dataGroup);

  virtual ResponseAPDU getChallenge();
  virtual ResponseAPDU doInternalAuthentication(const Bytes& challenge, bool useExtendedMode);
  virtual ResponseAPDU doMutualAuthentication(const Bytes& cmdData);
  virtual ResponseAPDU sendMSEKAT(const Bytes& keyData, const std::optional<Bytes>& idData);
  virtual ResponseAPDU sendMSESetATIntAuth(const std::string& oid, std::optional<int64_t> keyId);
  virtual ResponseAPDU sendMSESetATMutualAuth(const std::string& oid, uint8_t keyType);
  // The answer's data is the content of its 7C object; one resend with Le 256 after 67 00.
  virtual ResponseAPDU sendGeneralAuthenticate(const Bytes& data, int64_t lengthExpected = 256, bool isLast = false);
  // Selects the file by its two-byte identifier and reads it whole, in chunks.
  virtual Bytes selectFileAndRead(const Bytes& tag);
  virtual Bytes readCardAccess();
  virtual ResponseAPDU selectPassportApplication();
  // SELECT by a two-byte file identifier (else InvalidDataPassed).
  virtual ResponseAPDU selectFile(const Bytes& tag);

  // Sends one command; the answer's status is always 90 00. Transport
  // failures of the tag pass through as they are.
  virtual ResponseAPDU send(const platform::CommandApdu& cmd, bool useExtendedMode = false);

 private:
  std::string decodeError(uint8_t sw1, uint8_t sw2) const;
  // The data of one READ BINARY of `chunk` file bytes at `offset`.
  Bytes readBinary(int64_t offset, int64_t chunk);

  std::shared_ptr<platform::Iso7816Tag> tag_;
  std::shared_ptr<SecureMessaging> secureMessaging_;
  bool secureMessagingProven_ = false;
  int64_t maxDataLengthToRead_ = kDefaultDataLengthToRead;
  Progress progress_;
};

}  // namespace Quellora
