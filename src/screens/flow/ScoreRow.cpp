/*
 * Lays out a labelled score line and turns a floating score into a whole number that can be shown.
 */
#include "screens/flow/ScoreRow.h"

#include <cmath>
#include <limits>

#include "components/RelativeSize.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"

namespace Quellora {
using namespace platform::ui;

View ScoreRow::body(Ctx&) const {
  return HStack({}, {Text::verbatim(label)
                         .font(Font::system(getRelativeFontSize(14), FontWeight::medium))
                         .foregroundColor(colorScheme.onBackgroundColor().opacity(0.7)),
                     Spacer(),
                     Text::verbatim(value)
                         .font(Font::system(getRelativeFontSize(14), FontWeight::bold))
                         .foregroundColor(valueColor.value_or(Color::system("systemGreen")))
                         .testId("scoreValue")});
}

int64_t wholeScore(double score) {
  constexpr double limit = 9223372036854775808.0;  // 2^63
  if (std::isnan(score)) return 0;
  // Casting a double outside the int64 range is undefined, so both ends are clamped first. 2^63
  // itself is one past the maximum, while the largest double below it, 2^63 - 1024, still fits.
  if (score >= limit) return std::numeric_limits<int64_t>::max();
  if (score < -limit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(score);
}

}  // namespace Quellora
