/*
 * Makes a uniquely named folder under the system temporary folder with mkdtemp and deletes it
 * recursively on destruction.
 */
#include "testing/support/TemporaryFolder.h"

#include <stdlib.h>

#include <stdexcept>

namespace Quellora::testing {

namespace fs = std::filesystem;

TemporaryFolder::TemporaryFolder(const std::string& prefix) {
  std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp replaces the six X's of pattern in place, so pattern holds the real path afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  // Errors are swallowed because a destructor must not throw.
  fs::remove_all(path_, ignored);
}

}  // namespace Quellora::testing
