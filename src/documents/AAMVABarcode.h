#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "documents/PhotoIDLicence.h"

// The AAMVA DL/ID text of a licence's PDF417 barcode: a header beginning
// "ANSI ", then one data element per line (a three-character id and its
// value). Log source "PhotoID"; the holder's values are never logged.
namespace Quellora::AAMVABarcode {

using TimePoint = std::chrono::system_clock::time_point;

// Every licence field the text holds an element for; the others absent.
// Values stay as written, but for the licence number, trimmed of blanks and
// control characters wherever it is read. Any text is accepted: what cannot
// be read is left out.
PhotoIDLicence parse(std::string_view barcodeData);

// "MMddyyyy", else "yyyyMMdd": the start of that local day; the whole text
// must be a real date in the layout (no trimming).
std::optional<TimePoint> parseDate(std::string_view text);

// Everything after the first "DAQ" of the text, to its end.
std::optional<std::string> getDriversLicenseNumber(std::string_view text);

}  // namespace Quellora::AAMVABarcode
