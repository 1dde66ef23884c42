/*
 * Pins the user-facing strings in StringConstants: exact texts, which line-break character they
 * use, byte counts against character counts, constants that share the same text, and sample member
 * data assembled from smaller constants.
 */
#include <gtest/gtest.h>

#include <string>

#include "sdk/UnicodeText.h"
#include "theme/StringConstants.h"

namespace Quellora {
namespace {

using S = StringConstants;

TEST(StringConstants, TextsAsTheScreensShowThem) {
  EXPECT_TRUE(S::k.empty());
  // The screen texts break lines with carriage returns, and the next check makes sure no newline
  // appears.
  EXPECT_EQ(S::kMsgMoveYourHead, "Move head slowly \rin a small circle to \rcomplete all segments");
  EXPECT_EQ(S::kMsgMoveYourHead.find('\n'), std::string_view::npos);
  EXPECT_EQ(UnicodeText::characterCount(S::kMsgMoveYourHead), 61u);
  // The text is 119 bytes but 115 characters because each curly quote around Scan My Face is three
  // UTF-8 bytes, which adds 2 × 2 = 4.
  EXPECT_EQ(S::kMsgKeepAStraight.size(), 119u);
  EXPECT_EQ(UnicodeText::characterCount(S::kMsgKeepAStraight), 115u);
  EXPECT_NE(S::kMsgKeepAStraight.find("\xE2\x80\x9CScan My Face\xE2\x80\x9D"), std::string_view::npos);
  EXPECT_EQ(S::kLblTakeASelfie, "Take a Selfie");
  EXPECT_EQ(S::kMsgPhoneOnLeft, "Move phone right.");
  EXPECT_EQ(S::kMsgTurnFaceRight, "Turn face right alitlle");
  EXPECT_EQ(S::kLblDeveloperMode, "DEVELOPER MODE");
  EXPECT_EQ(S::kLblScanChip, " Scan Chip");
  EXPECT_EQ(S::kLblStateId, "Goverment Photo ID");
}

TEST(StringConstants, SharedTextsAndFragments) {
  EXPECT_EQ(S::kLblTrue, S::kTrue);
  EXPECT_EQ(S::kLblScan2, S::kLblScan3);
  EXPECT_EQ(S::kMsgBestWayToSec3, S::kLblIdentity);
  EXPECT_EQ(S::kLblTrySelfieAgain, S::kLblTryChipAgain);
  EXPECT_EQ(std::string(S::kLblBeIn) + std::string(S::kMsgControlOfYour), S::kMsgBeInControlO);
}

TEST(StringConstants, SampleDataFollowsItsForms) {
  // The member-number line ends in a newline and starts the member data. The rest of the member
  // data is exactly the client data, which has six newlines in total.
  const std::string data(S::kMsgSampleMemberData);
  const std::string memberNo(S::kLblSampleMemberNo);
  ASSERT_EQ(memberNo.back(), '\n');
  EXPECT_TRUE(data.starts_with(memberNo));
  EXPECT_EQ(data.substr(memberNo.size()), S::kMsgSampleClientData);
  EXPECT_EQ(std::count(data.begin(), data.end(), '\n'), 6);
  EXPECT_EQ(std::count(S::kMsgMemberClient.begin(), S::kMsgMemberClient.end(), '\n'), 6);
  // The member label is the member-number line with its trailing newline removed.
  EXPECT_EQ(std::string(S::kMsgMemberNoSample), "Member # - " + memberNo.substr(0, memberNo.size() - 1));
  EXPECT_TRUE(S::kMsgVerificationFailed.starts_with(
      "We apologize, but verification is not possible at this time. Please contact support at "));
  EXPECT_TRUE(S::kMsgApprovalRequestFailed.ends_with(" for assistance."));
}

}  // namespace
}  // namespace Quellora
