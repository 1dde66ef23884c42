#pragma once

#include <memory>
#include <optional>
#include <string>

#include "chip/lds/NFCPassportModel.h"

// Reads a passport through the kit's PassportReader and prints what the read
// found: a real one on a PC/SC reader when `mrzKey` is given and a reader is
// present, else a test passport from the virtual chip. True when the read and
// its checks passed.
bool readChipDemo(const std::optional<std::string>& mrzKey);

// Reads, with `mrzKey`, a virtual-chip test passport made from the two MRZ
// lines `mrz` and prints what the read found; the model when the read and its
// checks passed, else none.
std::shared_ptr<Quellora::NFCPassportModel> readVirtualChip(const std::string& mrz, const std::string& mrzKey);
