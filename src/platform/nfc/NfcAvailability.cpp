/*
 * Picks the chip-reading source from QUELLORA_NFC and answers whether reading works by asking that
 * source's provider.
 */
#include "platform/nfc/NfcAvailability.h"

#include <cstdlib>
#include <string>

#include "platform/log/OSLog.h"
#include "platform/nfc/PcscSessionProvider.h"

namespace Quellora::platform::nfc {

NfcAvailability::NfcAvailability(Mode mode, std::shared_ptr<TagReaderSessionProvider> sessions)
    : mode_(mode), sessions_(std::move(sessions)) {}

NfcAvailability::Mode NfcAvailability::modeFromEnvironment() {
  const char* value = std::getenv("QUELLORA_NFC");
  const std::string text = value ? value : "";
  if (text == "virtual") return Mode::virtualChip;
  if (text == "off") return Mode::off;
  // The match is exact and case-sensitive. Unset and empty give PC/SC without a message; any other
  // value, such as "PCSC", is logged first.
  if (!text.empty() && text != "pcsc") {
    OSLog("com.quellora.platform", "nfc")
        .log(OSLogType::error, "QUELLORA_NFC=" + text + " is not pcsc, virtual or off; using pcsc");
  }
  return Mode::pcsc;
}

std::shared_ptr<NfcAvailability> NfcAvailability::fromEnvironment(
    std::shared_ptr<TagReaderSessionProvider> virtualSessions) {
  const Mode mode = modeFromEnvironment();
  std::shared_ptr<TagReaderSessionProvider> sessions;
  if (mode == Mode::pcsc) sessions = std::make_shared<PcscSessionProvider>();
  if (mode == Mode::virtualChip) sessions = std::move(virtualSessions);
  // For off, and for virtual when no provider is passed, sessions stays empty and
  // readingAvailable() is false.
  return std::make_shared<NfcAvailability>(mode, std::move(sessions));
}

bool NfcAvailability::readingAvailable() const { return sessions_ && sessions_->readingAvailable(); }

}  // namespace Quellora::platform::nfc
