#pragma once

#include <string>

// Validates a passport data-page picture as the page scan does for a camera
// frame, hands the accepted scan to Passport::shared() and prints the answer
// and the MRZ fields (never the chip key). With `readChip` it then reads a
// virtual-chip test passport of the same MRZ with that key and prints the
// record's comparison of page, MRZ and chip. True when the page was accepted
// and the chip read and its checks passed.
bool analyzePassportDemo(const std::string& pagePath, bool readChip);
