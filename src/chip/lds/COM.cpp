/*
 * Decodes EF.COM after the base constructor has skipped the outer tag and length. parse reads
 * 5F01, 5F36 and 5C in that order through the shared cursor. The first two become dotted version
 * strings and the third becomes a list of data-group names. The version helpers return nothing on
 * malformed input, so a bad version keeps "Unknown" instead of raising; only a wrong or missing
 * tag raises.
 */
#include "chip/lds/COM.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "chip/base/ChipLogger.h"
#include "chip/lds/DataGroupParser.h"

namespace Quellora {

namespace {

// A two-character decimal number, read up to the first zero byte; none when
// it is no signed decimal integer or is -1.
std::optional<int> twoDigitNumber(const Bytes& value, size_t at) {
  // Copying stops at a zero byte, so "7\0" reads as 7.
  std::string text;
  for (size_t i = at; i < at + 2 && value[i] != 0; ++i) text.push_back(static_cast<char>(value[i]));
  std::string_view digits = text;
  // One leading plus is dropped, so "+5" gives 5; a second plus, as in "++", is rejected on the
  // next line.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty() || digits.front() == '+') return std::nullopt;
  int number = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // The whole text must be consumed, so "1a" gives none. A minus is accepted, so "-3" gives -3,
  // but "-1" is refused explicitly.
  if (error != std::errc() || end != digits.data() + digits.size() || number == -1) return std::nullopt;
  return number;
}

// Major.minor[.release] from pairs of digit characters; none when one is missing.
std::optional<std::string> dottedVersion(const Bytes& value, size_t parts) {
  // The size must be exactly two bytes per part. For example "0107" with 2 parts gives "1.7", and
  // "040000" with 3 parts gives "4.0.0".
  if (value.size() != parts * 2) return std::nullopt;
  std::string text;
  for (size_t part = 0; part < parts; ++part) {
    auto number = twoDigitNumber(value, part * 2);
    if (!number) return std::nullopt;
    text += (part ? "." : "") + std::to_string(*number);
  }
  return text;
}

std::string printedList(const std::vector<std::string>& names) {
  std::string text = "[";
  // For example {"DG1", "DG2"} prints as ["DG1", "DG2"].
  for (size_t i = 0; i < names.size(); ++i) text += (i ? ", \"" : "\"") + names[i] + "\"";
  return text + "]";
}

}  // namespace

COM::COM(Bytes data) : DataGroup(std::move(data)) { parse(this->data()); }

void COM::parse(const Bytes&) {
  verifyTag(getNextTag(), 0x5F01);
  // getNextValue runs even when the version is rejected, so the cursor still moves past the value
  // before the next tag check.
  if (auto version = dottedVersion(getNextValue(), 2)) version_ = *version;

  verifyTag(getNextTag(), 0x5F36);
  if (auto version = dottedVersion(getNextValue(), 3)) unicodeVersion_ = *version;

  verifyTag(getNextTag(), 0x5C);
  const auto& tags = DataGroupParser::tags();
  // Each byte of the 5C value is compared with every entry of tags(), so names come out in list
  // order. A byte matching no tag adds nothing.
  for (uint8_t tag : getNextValue()) {
    for (size_t i = 0; i < tags.size(); ++i) {
      if (tags[i] == tag) dataGroupsPresent_.push_back(DataGroupParser::dataGroupNames()[i]);
    }
  }
  // The printed list is wrapped in LogArgument::deferred instead of being passed as a ready
  // string.
  ChipLogger::passportReader().debug("DG Found - %s", {publicArgument(LogArgument::deferred([&] { return printedList(dataGroupsPresent_); }))});
}

}  // namespace Quellora
