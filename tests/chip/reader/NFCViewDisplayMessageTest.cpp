/*
 * Checks the texts NFCViewDisplayMessage builds for the reading screen. handleProgress turns a
 * percentage into a bar of five marks, and description() gives each message its wording. The
 * authentication and data-group messages carry that bar under their line, and a response error
 * shows its status bytes in hex.
 */
#include <gtest/gtest.h>

#include "chip/access/NFCViewDisplayMessage.h"

namespace Quellora {
namespace {

using Error = ZUDIvevaravIrarazError;
const std::string kWhite = "\u26AA\uFE0F ";
const std::string kGreen = "\U0001F7E2 ";

// Builds the expected bar: the first `green` of the five marks are kGreen and the rest kWhite,
// each ending in the constants' trailing space. So bar(2) is two green marks and then three white
// ones.
std::string bar(int green) {
  std::string text;
  for (int i = 0; i < 5; ++i) text += i < green ? kGreen : kWhite;
  return text;
}

TEST(NFCViewDisplayMessageTest, ProgressBarCountsWholeFifths) {
  // Each pair is a percentage and the number of green marks expected. The bar counts whole fifths
  // rounding down, so 19 gives 0, 20 gives 1, 79 gives 3, and only 100 fills all five.
  const std::pair<int, int> cases[] = {{0, 0}, {19, 0}, {20, 1}, {45, 2}, {79, 3}, {99, 4}, {100, 5}};
  // The percentage is streamed after the check, so a failing case names itself.
  for (auto [percent, green] : cases) EXPECT_EQ(NFCViewDisplayMessage::handleProgress(percent), bar(green)) << percent;
}

TEST(NFCViewDisplayMessageTest, Texts) {
  const std::pair<NFCViewDisplayMessage, std::string> cases[] = {
      {NFCViewDisplayMessage::requestPresentPassport(), "Hold your iPhone near an NFC enabled passport."},
      {NFCViewDisplayMessage::authenticatingWithPassport(0), "Authenticating with passport.....\n\n" + bar(0)},
      {NFCViewDisplayMessage::readingDataGroupProgress(DataGroupId::SOD, 100), "Reading SOD.....\n\n" + bar(5)},
      {NFCViewDisplayMessage::activeAuthentication(), "Authenticating....."},
      {NFCViewDisplayMessage::successfulRead(), "Passport read successfully"},
      {NFCViewDisplayMessage::error(Error(Error::Kind::TagNotValid)), "Tag not valid."},
      {NFCViewDisplayMessage::error(Error(Error::Kind::MoreThanOneTagFound)),
       "More than 1 tags was found. Please present only 1 tag."},
      {NFCViewDisplayMessage::error(Error(Error::Kind::ConnectionError)), "Connection error. Please try again."},
      {NFCViewDisplayMessage::error(Error(Error::Kind::InvalidMRZKey)), "MRZ Key not valid for this document."},
      {NFCViewDisplayMessage::error(Error::ResponseError("File not found", 0x6A, 0x82)),
       "Sorry, there was a problem reading the passport. File not found - (0x6a, 0x82)"},
      {NFCViewDisplayMessage::error(Error::ResponseError("x", 0x09, 0x00)),
       "Sorry, there was a problem reading the passport. x - (0x09, 0x00)"},
      {NFCViewDisplayMessage::error(Error(Error::Kind::UserCanceled)),
       "Sorry, there was a problem reading the passport. Please try again"},
  };
  // Status bytes print as two lowercase hex digits each: 0x6A shows as 0x6a and 0x09 keeps its
  // leading zero. A user cancel gets the generic text with no detail.
  for (const auto& [message, text] : cases) EXPECT_EQ(message.description(), text);
}

}  // namespace
}  // namespace Quellora
