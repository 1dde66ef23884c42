#pragma once

#include <string>

// Reads the PDF417 code of the picture in `file` with the kit's barcode reader
// (automatic region) and prints the region it recognised and the payload's
// length (not the payload: it is personal data). True when a payload was read.
bool readBarcodeDemo(const std::string& file);
