/*
 * Tests how NfcAvailability::fromEnvironment turns QUELLORA_NFC into a mode and a session
 * provider. The values off, virtual and pcsc, and the unset case, are checked one by one. An
 * unknown value is logged once on the "nfc" channel and taken as pcsc. The virtual mode can read
 * only when given a provider with a tag factory. Services hands back an installed availability
 * until reset, after which it follows the variable again.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Services.h"
#include "platform/nfc/InProcessSessionProvider.h"
#include "platform/nfc/NfcAvailability.h"
#include "platform/nfc/PcscSessionProvider.h"
#include "testing/support/LogCapture.h"
#include "testing/support/ScopedEnvironment.h"
#include "testing/support/ScriptedTag.h"

namespace Quellora::platform::nfc {
namespace {

// Sets QUELLORA_NFC for the life of the object.
struct NfcVariable : testing::ScopedEnvironment {
  explicit NfcVariable(const char* value) : ScopedEnvironment("QUELLORA_NFC", value) {}
};

// A provider whose factory makes a new ScriptedTag on every call, standing in for a chip.
std::shared_ptr<TagReaderSessionProvider> virtualChip() {
  return std::make_shared<InProcessSessionProvider>([] { return std::make_shared<testing::ScriptedTag>(); });
}

// Whether PC/SC has a reader is the machine's (tests/testing puts the virtual
// chip in vpcd's reader); here the PC/SC modes are checked by their provider.
TEST(NfcAvailability, FollowsQuelloraNfc) {
  struct Case {
    const char* value;
    NfcAvailability::Mode mode;
  } cases[] = {
      {"off", NfcAvailability::Mode::off},
      {"virtual", NfcAvailability::Mode::virtualChip},
      {"pcsc", NfcAvailability::Mode::pcsc},
      {nullptr, NfcAvailability::Mode::pcsc},
  };
  // Each pass builds its own NfcVariable, which ends with the pass, so one case's value never
  // reaches the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "unset");
    // The null row is traced as "unset" and is expected to give pcsc.
    NfcVariable variable(c.value);
    const auto availability = NfcAvailability::fromEnvironment(virtualChip());
    EXPECT_EQ(availability->mode(), c.mode);
    switch (c.mode) {
      case NfcAvailability::Mode::off:
        EXPECT_FALSE(availability->sessions());
        // With the mode off there is no session provider at all, not only no reader.
        EXPECT_FALSE(availability->readingAvailable());
        break;
      case NfcAvailability::Mode::virtualChip:
        EXPECT_TRUE(availability->readingAvailable());
        break;
      case NfcAvailability::Mode::pcsc:
        EXPECT_TRUE(dynamic_cast<PcscSessionProvider*>(availability->sessions().get()));
        break;
    }
  }
}

TEST(NfcAvailability, TheVirtualModeNeedsAVirtualChip) {
  NfcVariable variable("virtual");
  // With no provider passed in, the virtual mode has no chip to read.
  EXPECT_FALSE(NfcAvailability::fromEnvironment()->readingAvailable());
  // A provider without a tag factory has no chip to offer.
  EXPECT_FALSE(NfcAvailability::fromEnvironment(std::make_shared<InProcessSessionProvider>(nullptr))->readingAvailable());
}

TEST(NfcAvailability, AnUnknownValueIsWarnedAboutAndTakenAsTheDefault) {
  // The capture must be in place before fromEnvironment runs so that the warning is recorded.
  testing::LogCapture log;
  NfcVariable variable("bluetooth");
  EXPECT_EQ(NfcAvailability::fromEnvironment(virtualChip())->mode(), NfcAvailability::Mode::pcsc);
  const auto messages = log.messages("nfc");
  ASSERT_EQ(messages.size(), 1u);
  // The message must be exact, with the rejected value and the fallback named.
  EXPECT_EQ(messages[0], "QUELLORA_NFC=bluetooth is not pcsc, virtual or off; using pcsc");
}

TEST(NfcAvailability, ServicesTakeAnInstalledAvailability) {
  auto installed = std::make_shared<NfcAvailability>(NfcAvailability::Mode::virtualChip, virtualChip());
  // An installed availability takes the place of whatever Services would build from the
  // environment.
  Services::current().setNfcAvailability(installed);
  EXPECT_TRUE(Services::current().nfcAvailability()->readingAvailable());
  // After reset, Services reads QUELLORA_NFC again, so "off" now makes reading unavailable.
  Services::current().reset();
  NfcVariable variable("off");
  EXPECT_FALSE(Services::current().nfcAvailability()->readingAvailable());
  // Resetting again keeps this availability from reaching later tests.
  Services::current().reset();
}

}  // namespace
}  // namespace Quellora::platform::nfc
