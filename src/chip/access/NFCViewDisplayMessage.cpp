/*
 * Builds the texts of the NFC sheet from a small value type. Each factory sets only the fields its
 * kind uses: progress for the two progress kinds, the group for reading, and the error for the
 * error kind. description picks the text by kind and appends the five-symbol bar from
 * handleProgress to progress texts.
 */
#include "chip/access/NFCViewDisplayMessage.h"

#include <algorithm>
#include <cstdio>

namespace Quellora {

NFCViewDisplayMessage NFCViewDisplayMessage::authenticatingWithPassport(int progress) {
  NFCViewDisplayMessage message(Kind::authenticatingWithPassport);
  message.progress_ = progress;
  return message;
}

NFCViewDisplayMessage NFCViewDisplayMessage::readingDataGroupProgress(DataGroupId dataGroup, int progress) {
  NFCViewDisplayMessage message(Kind::readingDataGroupProgress);
  message.dataGroup_ = dataGroup;
  message.progress_ = progress;
  return message;
}

NFCViewDisplayMessage NFCViewDisplayMessage::error(const ZUDIvevaravIrarazError& error) {
  NFCViewDisplayMessage message(Kind::error);
  // Only this factory sets error_, which errorText relies on when it dereferences it.
  message.error_ = error;
  return message;
}

std::string NFCViewDisplayMessage::description() const {
  switch (kind_) {
    case Kind::requestPresentPassport: return "Hold your iPhone near an NFC enabled passport.";
    case Kind::authenticatingWithPassport:
      return "Authenticating with passport.....\n\n" + handleProgress(progress_);
    case Kind::readingDataGroupProgress:
      return "Reading " + getName(dataGroup_) + ".....\n\n" + handleProgress(progress_);
    case Kind::activeAuthentication: return "Authenticating.....";
    case Kind::successfulRead: return "Passport read successfully";
    case Kind::error: return errorText();
  }
  // Reached only for a kind value outside the enum; the text is then empty.
  return {};
}

std::string NFCViewDisplayMessage::errorText() const {
  using K = ZUDIvevaravIrarazError::Kind;
  switch (error_->kind()) {
    case K::TagNotValid: return "Tag not valid.";
    case K::MoreThanOneTagFound: return "More than 1 tags was found. Please present only 1 tag.";
    case K::ConnectionError: return "Connection error. Please try again.";
    case K::InvalidMRZKey: return "MRZ Key not valid for this document.";
    case K::ResponseError: {
      char status[24];
      // With sw1 0x6A and sw2 0x82 this writes " - (0x6a, 0x82)", 15 characters, well within the
      // buffer.
      std::snprintf(status, sizeof status, " - (0x%02x, 0x%02x)", error_->sw1(), error_->sw2());
      return "Sorry, there was a problem reading the passport. " + error_->text() + status;
    }
    default: return "Sorry, there was a problem reading the passport. Please try again";
  }
}

std::string NFCViewDisplayMessage::handleProgress(int percentualProgress) {
  // Integer division by 20 sets the green count: 45 gives 2 green and 3 white, 100 gives 5, and
  // anything under 20 or negative gives none.
  const int green = std::clamp(percentualProgress, 0, 100) / 20;
  std::string bar;
  for (int i = 0; i < 5; ++i) bar += i < green ? "\U0001F7E2 " : "\u26AA\uFE0F ";
  return bar;
}

}  // namespace Quellora
