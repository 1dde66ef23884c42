#pragma once

#include <string>

// Validates a picture of a licence front and one of its back as the capture
// screens do (each stored as the side's scan of the shared ID record) and
// prints both answers and the licence fields read from the barcode. True when
// both pictures could be read.
bool analyzeIdDemo(const std::string& frontFile, const std::string& backFile);
