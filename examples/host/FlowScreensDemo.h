#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "ScreenDemo.h"
#include "platform/ui/View.h"
#include "quellora/VerificationResult.h"

namespace QuelloraHost {

// What the host received from the verification flow.
struct FlowOutcome {
  int completions = 0;
  int cancels = 0;
  std::optional<Quellora::VerificationResult> result;
};

// Builds the demo's root view; it reports the flow's outcomes into `outcome`.
using FlowRoot = std::function<Quellora::platform::ui::View(std::shared_ptr<FlowOutcome> outcome)>;

// The verification flow as a host presents it.
Quellora::platform::ui::View verificationFlowRoot(std::shared_ptr<FlowOutcome> outcome);

// With the kit configured for a running service: enrols the client certificate,
// then runs `root` on the real clock with the options' tap script, the face step
// over a pose script, the cameras filming a drawn passport page and the virtual
// chip of that passport on the NFC reader. Writes a PNG per update and
// index.html, prints the host outcome; 0 when the flow ended with exactly one
// completion.
int runFlowScreensDemo(const ScreenDemoOptions& options, const FlowRoot& root = verificationFlowRoot);

}  // namespace QuelloraHost
