#pragma once

#include <string>

namespace Quellora {

// One data group's hash as the SOD lists it and as computed over the file
// read; both upper-case hex without separators.
struct DataGroupHash {
  std::string id;
  std::string sodHash;
  std::string computedHash;
  bool match = false;
};

}  // namespace Quellora
