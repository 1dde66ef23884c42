#include <gtest/gtest.h>

#include <optional>

#include "chip/access/BACHandler.h"
#include "chip/base/ZUDIvevaravIrarazError.h"
#include "tests/chip/ChipErrorOf.h"
#include "tests/chip/access/AccessTestSupport.h"
#include "testing/virtual_chip/ScriptedByteSource.h"

namespace Quellora {
namespace {

using Kind = ZUDIvevaravIrarazError::Kind;

// Keeps the first answer to MUTUAL AUTHENTICATE and, once armed, sends it
// again in place of the chip's answer to a later one.
class ReplayingTag : public platform::Iso7816Tag {
 public:
  explicit ReplayingTag(std::shared_ptr<platform::Iso7816Tag> inner) : inner_(std::move(inner)) {}
  platform::ResponseAPDU sendCommand(const platform::CommandApdu& apdu) override {
    platform::ResponseAPDU answer = inner_->sendCommand(apdu);
    if (apdu.instructionCode() != 0x82) return answer;
    if (!recorded_) recorded_ = answer;
    return replay ? *recorded_ : answer;
  }
  bool replay = false;

 private:
  std::shared_ptr<platform::Iso7816Tag> inner_;
  std::optional<platform::ResponseAPDU> recorded_;
};

TEST(BACReplayTest, AnswerOfAnEarlierSessionIsRefused) {
  // The chip draws the same RND.ICC and K.ICC in both sessions: only RND.IFD tells them apart.
  const Bytes rndIcc(8, 0x42);
  const Bytes kIcc(16, 0x17);
  auto random = std::make_shared<testing::ScriptedByteSource>(std::deque<Bytes>{rndIcc, kIcc, rndIcc, kIcc});
  testing::ChipSession session({}, random);
  auto tag = std::make_shared<ReplayingTag>(std::make_shared<testing::VirtualChipTag>(session.chip));
  auto reader = std::make_shared<TagReader>(tag);

  BACHandler(reader).performBACAndGetSessionKeys(session.passport.mrzKey());
  ASSERT_NE(reader->secureMessaging(), nullptr);

  tag->replay = true;
  BACHandler second(reader);
  EXPECT_EQ(chipErrorOf([&] { second.performBACAndGetSessionKeys(session.passport.mrzKey()); }),
            Kind::InvalidDataPassed);
  EXPECT_EQ(reader->secureMessaging(), nullptr);
  EXPECT_EQ(random->remaining(), 0u);
}

}  // namespace
}  // namespace Quellora
