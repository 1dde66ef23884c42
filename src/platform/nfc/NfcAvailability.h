#pragma once

#include <memory>

namespace Quellora::platform {
class TagReaderSessionProvider;
}

namespace Quellora::platform::nfc {

// Whether chip reading is possible, asked without opening a session. The
// sessions come from PC/SC readers, from a virtual chip in this process, or
// from nowhere (off).
class NfcAvailability {
 public:
  enum class Mode { pcsc, virtualChip, off };

  // `sessions`: the provider of the mode; none means reading is unavailable.
  NfcAvailability(Mode mode, std::shared_ptr<TagReaderSessionProvider> sessions);

  // QUELLORA_NFC=pcsc|virtual|off. Unset means PC/SC, which reads only while a
  // reader is present; any other value is warned about and taken as unset.
  static Mode modeFromEnvironment();
  // The mode's provider: PC/SC readers, `virtualSessions` (the virtual chip a
  // test or the demo installs), or none.
  static std::shared_ptr<NfcAvailability> fromEnvironment(
      std::shared_ptr<TagReaderSessionProvider> virtualSessions = nullptr);

  Mode mode() const { return mode_; }
  bool readingAvailable() const;
  // Where the chip screens open their sessions; empty when off.
  const std::shared_ptr<TagReaderSessionProvider>& sessions() const { return sessions_; }

 private:
  Mode mode_;
  std::shared_ptr<TagReaderSessionProvider> sessions_;
};

}  // namespace Quellora::platform::nfc
