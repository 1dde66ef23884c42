#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "quellora/platform/ui/Color.h"
#include "platform/ui/View.h"
#include "quellora/SDKColorScheme.h"

namespace Quellora {

// A label, a flexible space and a value, the value in `valueColor` (green when absent).
struct ScoreRow {
  std::string label;
  std::string value;
  SDKColorScheme colorScheme;
  std::optional<platform::ui::Color> valueColor;

  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

// A score's whole part, truncated toward zero. Values beyond the 64-bit range
// (infinities included) give its nearest end; NaN gives 0.
int64_t wholeScore(double score);

}  // namespace Quellora
