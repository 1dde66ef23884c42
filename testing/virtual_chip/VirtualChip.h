#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quellora/Bytes.h"
#include "testing/virtual_chip/ApduExchange.h"
#include "testing/virtual_chip/ByteSource.h"
#include "testing/virtual_chip/ChipFaults.h"
#include "testing/virtual_chip/ChipProfile.h"
#include "testing/virtual_chip/CommandApdu.h"
#include "testing/virtual_chip/PaceResponder.h"
#include "testing/virtual_chip/SecureChannel.h"

namespace Quellora::testing {

// The card side of an eMRTD: answers one command APDU at a time with its
// response data and status bytes, as a contactless passport chip would.
class VirtualChip {
 public:
  explicit VirtualChip(ChipProfile profile, std::shared_ptr<ByteSource> random = nullptr);
  ~VirtualChip();

  // The raw answer, status bytes included; empty when the answer is dropped.
  Bytes transmit(const Bytes& command);
  // Back to the state after power-on: master file selected, no session.
  void reset();

  // Largest number of answer bytes (status excluded) sent at once; the rest waits
  // for GET RESPONSE. Short commands never get more than 256 at once.
  void setMaxAnswerSize(size_t size) { maxAnswerSize_ = size; }
  ChipFaults& faults() { return faults_; }
  const ChipProfile& profile() const { return profile_; }
  const std::vector<ApduExchange>& trace() const { return trace_; }
  void clearTrace() { trace_.clear(); }
  bool secured() const { return channel_.has_value(); }
  static Bytes atr();

 private:
  struct Reply {
    Bytes data;
    uint16_t sw = 0x9000;
  };
  enum class Folder { master, application };

  Bytes process(const Bytes& raw);
  Bytes continueAnswer(const CommandApdu& command);
  Bytes finish(Bytes answer, bool extended);
  Reply dispatch(const CommandApdu& command);
  Reply select(const CommandApdu& command);
  Reply readBinary(const CommandApdu& command);
  // Sets the offset (and the current file for the forms that name one); a refusal status otherwise.
  std::optional<uint16_t> readPosition(const CommandApdu& command, size_t& offset);
  Reply getChallenge(const CommandApdu& command);
  Reply mutualAuthenticate(const CommandApdu& command);
  Reply manageSecurityEnvironment(const CommandApdu& command);
  Reply setPaceTemplate(const Bytes& data);
  Reply setChipAuthTemplate(const Bytes& data);
  Reply setKeyAgreementTemplate(const Bytes& data);
  Reply generalAuthenticate(const CommandApdu& command);
  // Applies the PACE faults to an answer of the responder.
  void spoilPaceAnswer(const Bytes& commandData, Bytes& answer) const;
  Reply chipAuthenticationAgreement(const Bytes& terminalKey);
  Reply internalAuthenticate(const CommandApdu& command);
  const Bytes* file(uint16_t fileId) const;
  bool filesOpen() const;
  bool dropsRead(uint16_t fileId, size_t offset, size_t count);
  bool droppedAnswer_ = false;

  ChipProfile profile_;
  std::shared_ptr<ByteSource> random_;
  ChipFaults faults_;
  size_t maxAnswerSize_ = 65536;
  std::vector<ApduExchange> trace_;

  Folder folder_ = Folder::master;
  std::optional<uint16_t> currentFile_;
  std::optional<SecureChannel> channel_;
  std::optional<SecureChannel> nextChannel_;
  std::optional<Bytes> challenge_;
  std::unique_ptr<PaceResponder> pace_;
  bool paceElliptic_ = false;
  std::optional<size_t> chipAuthKey_;  // index chosen by MSE:Set AT or KAT
  Bytes chipAuthData_;                 // 7C content gathered over chained commands
  Bytes pendingAnswer_;                // waiting for GET RESPONSE
};

}  // namespace Quellora::testing
