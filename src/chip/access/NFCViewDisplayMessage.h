#pragma once

#include <optional>
#include <string>

#include "chip/base/DataGroupId.h"
#include "chip/base/ZUDIvevaravIrarazError.h"

namespace Quellora {

// A text of the NFC sheet during a chip read; progress texts carry a five-symbol bar.
class NFCViewDisplayMessage {
 public:
  enum class Kind { authenticatingWithPassport, readingDataGroupProgress, error, requestPresentPassport,
                    activeAuthentication, successfulRead };
  static NFCViewDisplayMessage authenticatingWithPassport(int progress);
  static NFCViewDisplayMessage readingDataGroupProgress(DataGroupId dataGroup, int progress);
  static NFCViewDisplayMessage error(const ZUDIvevaravIrarazError& error);
  static NFCViewDisplayMessage requestPresentPassport() { return NFCViewDisplayMessage(Kind::requestPresentPassport); }
  static NFCViewDisplayMessage activeAuthentication() { return NFCViewDisplayMessage(Kind::activeAuthentication); }
  static NFCViewDisplayMessage successfulRead() { return NFCViewDisplayMessage(Kind::successfulRead); }

  Kind kind() const { return kind_; }
  int progress() const { return progress_; }
  DataGroupId dataGroup() const { return dataGroup_; }
  const std::optional<ZUDIvevaravIrarazError>& errorValue() const { return error_; }
  // The English text shown on the sheet.
  std::string description() const;
  // n green and 5 - n white circles, n = percent / 20 (clamped to 0...100).
  static std::string handleProgress(int percentualProgress);

 private:
  explicit NFCViewDisplayMessage(Kind kind) : kind_(kind) {}
  std::string errorText() const;
  Kind kind_;
  int progress_ = 0;
  DataGroupId dataGroup_ = DataGroupId::Unknown;
  std::optional<ZUDIvevaravIrarazError> error_;
};

}  // namespace Quellora
