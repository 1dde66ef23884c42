#pragma once

#include <string>
#include <string_view>

#include "documents/PassportMRZData.h"

namespace Quellora {

// Tells the name line of a TD3 MRZ from its document line by heuristic scores.
class MRZLineOrder {
 public:
  struct Lines {
    std::string nameLine;
    std::string documentLine;
  };

  static Lines determineLineOrder(std::string_view line1, std::string_view line2);
  static int scoreAsNameLine(std::string_view line);
  static int scoreAsDocumentLine(std::string_view line);
  // Parsed in the determined order, else in the reverse order; when neither
  // passes its check digits, the (invalid) record of the determined order.
  static PassportMRZData parsePassportMRZWithLineOrder(std::string_view line1, std::string_view line2);
};

}  // namespace Quellora
