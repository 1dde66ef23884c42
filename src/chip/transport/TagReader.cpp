/*
 * Sends one command through the tag and returns its answer, or throws. send() protects the command
 * when a secure-messaging session is set, follows 61 xx statuses with GET RESPONSE within fixed
 * limits, and unprotects the assembled answer. It marks the session proven once a 90 00 answer has
 * been unprotected under it. Any other final status is logged and raised as a
 * ZUDIvevaravIrarazError, with 63 00 mapped to InvalidMRZKey.
 */
#include "chip/transport/TagReader.h"

#include <utility>

#include "chip/base/ChipLogger.h"
#include "chip/base/StatusWordTexts.h"
#include "chip/base/ZUDIvevaravIrarazError.h"
#include "chip/crypto/ByteUtils.h"

namespace Quellora {

using platform::CommandApdu;

namespace {

const ChipLogger& log() { return ChipLogger::tagReader(); }

// Two lowercase hex digits, high nibble first: 0x9F gives "9" (0x9F >> 4 = 9) and "f" (0x9F & 0x0F
// = 15).
std::string lowerHex(uint8_t byte) {
  static constexpr char kDigits[] = "0123456789abcdef";
  return {kDigits[byte >> 4], kDigits[byte & 0x0F]};
}

void failChainTooLong(uint8_t sw1, uint8_t sw2) {
  log().error("Response chain too long");
  throw ZUDIvevaravIrarazError::ResponseError("Response chain too long", sw1, sw2);
}

}  // namespace

TagReader::TagReader(std::shared_ptr<platform::Iso7816Tag> tag) : tag_(std::move(tag)) {}

std::string TagReader::decodeError(uint8_t sw1, uint8_t sw2) const { return Quellora::decodeError(sw1, sw2); }

ResponseAPDU TagReader::send(const CommandApdu& cmd, bool useExtendedMode) {
  log().debug("TagReader - sending %@", {LogArgument::deferred([&] { return cmd.description(); })});
  std::optional<CommandApdu> protectedCmd;
  // The local copy keeps this one session object for both protect and unprotect, even if
  // setSecureMessaging swaps the member meanwhile.
  if (std::shared_ptr<SecureMessaging> secureMessaging = secureMessaging_) {
    protectedCmd = secureMessaging->protect(cmd, useExtendedMode);
    log().debug("TagReader - [SM] %@", {LogArgument::deferred([&] { return protectedCmd->description(); })});
  }

  ResponseAPDU answer = tag_->sendCommand(protectedCmd ? *protectedCmd : cmd);
  log().debug("TagReader - Received response, size %ldb", {answer.data.size()});
  Bytes collected = std::move(answer.data);
  uint8_t sw1 = answer.sw1;
  uint8_t sw2 = answer.sw2;
  size_t getResponses = 0;
  // 61 xx means more answer bytes wait on the chip: each GET RESPONSE asks for sw2 bytes (61 10
  // leads to Le 16), and the last status of the chain becomes the answer's status.
  while (sw1 == 0x61) {
    // Caps the rounds at 300 so a chip that keeps answering 61 cannot loop forever.
    if (++getResponses > kMaxGetResponses) failChainTooLong(sw1, sw2);
    ResponseAPDU next = tag_->sendCommand(CommandApdu(0x00, 0xC0, 0x00, 0x00, {}, sw2));
    sw1 = next.sw1;
    sw2 = next.sw2;
    log().debug("Read remaining data. Accumulated: %ldb. Last batch %ldb. Still remaining: %hhub",
                {collected.size() + next.data.size(), next.data.size(), sw2});
    // Checked before appending, so the collected data never exceeds 65536 + 1024 bytes.
    if (collected.size() + next.data.size() > kMaxChainedBytes) failChainTooLong(sw1, sw2);
    collected.insert(collected.end(), next.data.begin(), next.data.end());
  }

  ResponseAPDU response{std::move(collected), sw1, sw2};
  // Answer data stays out of the log: only its size is written.
  if (std::shared_ptr<SecureMessaging> secureMessaging = secureMessaging_) {
    // Only an answer with 90 00 outside carries a checksum; unprotect verifies it.
    const bool checked = response.sw1 == 0x90 && response.sw2 == 0x00;
    response = secureMessaging->unprotect(response);
    // The flag is set only after a checked answer passes, and only if the session is still the
    // current one; setSecureMessaging clears it for a new session.
    if (checked && secureMessaging == secureMessaging_) secureMessagingProven_ = true;
    log().debug("TagReader [SM - unprotected] %ld bytes, sw1:0x%02x sw2:0x%02x",
                {response.data.size(), LogArgument::deferred([&] { return lowerHex(response.sw1); }),
                 LogArgument::deferred([&] { return lowerHex(response.sw2); })});
  } else {
    log().debug("TagReader [unprotected] %ld bytes, sw1:0x%02x sw2:0x%02x",
                {response.data.size(), LogArgument::deferred([&] { return lowerHex(response.sw1); }),
                 LogArgument::deferred([&] { return lowerHex(response.sw2); })});
  }
  // The inner status after unprotect decides success.
  if (response.sw1 == 0x90 && response.sw2 == 0x00) return response;

  log().error("Error reading tag: sw1 - 0x%s, sw2 - 0x%s", {binToHexRep(sw1), binToHexRep(sw2)});
  // 63 00 maps to InvalidMRZKey instead of a decoded ResponseError.
  if (response.sw1 == 0x63 && response.sw2 == 0x00) {
    throw ZUDIvevaravIrarazError(ZUDIvevaravIrarazError::Kind::InvalidMRZKey);
  }
  std::string reason = decodeError(response.sw1, response.sw2);
  log().error("reason: %s", {reason});
  throw ZUDIvevaravIrarazError::ResponseError(std::move(reason), sw1, sw2);
}

}  // namespace Quellora
