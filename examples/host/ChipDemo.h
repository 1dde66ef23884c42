#pragma once

#include <optional>
#include <string>

// Reads a passport through the kit's PassportReader and prints what the read
// found: a real one on a PC/SC reader when `mrzKey` is given and a reader is
// present, else a test passport from the virtual chip. True when the read and
// its checks passed.
bool readChipDemo(const std::optional<std::string>& mrzKey);
