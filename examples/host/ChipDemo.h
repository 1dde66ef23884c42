#pragma once

// Reads a test passport from the virtual chip through the kit's PassportReader
// and prints what the read found. True when the read and its checks passed.
bool readChipDemo();
