/*
 * Maps each loading strategy to and from its upper-case raw text through one four-entry table, so
 * both directions always agree.
 */
#include "quellora/ImageLoadingStrategy.h"

#include <array>
#include <utility>

namespace Quellora {

namespace {
constexpr std::array<std::pair<ImageLoadingStrategy, std::string_view>, 4> rawValues{{
    {ImageLoadingStrategy::asset, "ASSET"},
    {ImageLoadingStrategy::url, "URL"},
    {ImageLoadingStrategy::file, "FILE"},
    {ImageLoadingStrategy::autoDetect, "AUTO_DETECT"},
}};
}  // namespace

// A strategy missing from the table gives an empty view.
std::string_view rawValue(ImageLoadingStrategy strategy) {
  for (const auto& [value, raw] : rawValues) {
    if (value == strategy) return raw;
  }
  return {};
}

// Matching is exact and case-sensitive: "url" gives nullopt, only "URL" gives url.
template <>
std::optional<ImageLoadingStrategy> fromRawValue<ImageLoadingStrategy>(std::string_view raw) {
  for (const auto& [value, text] : rawValues) {
    if (text == raw) return value;
  }
  return std::nullopt;
}

}  // namespace Quellora
