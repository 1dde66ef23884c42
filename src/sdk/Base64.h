#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "quellora/Bytes.h"

// Standard base64 (RFC 4648 alphabet, with padding, no line breaks).
namespace Quellora::Base64 {

std::string encode(const Bytes& bytes);
// Absent when the text holds anything outside the alphabet (line breaks and
// spaces included), is not a whole number of 4-character groups, or is wrongly padded.
std::optional<Bytes> decode(std::string_view text);

}  // namespace Quellora::Base64
