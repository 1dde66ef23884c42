/*
 * Derives an installed kit's resource folder by stripping the expected library folder off the
 * folder that holds the library file.
 */
#include "platform/foundation/InstallLayout.h"

#include <vector>

namespace Quellora::platform {

namespace fs = std::filesystem;

namespace {
std::vector<fs::path> parts(const fs::path& path) {
  std::vector<fs::path> found;
  for (const fs::path& part : path.lexically_normal())
    if (!part.empty() && part != ".") found.push_back(part);
  return found;
}
}  // namespace

std::optional<fs::path> InstallLayout::resourcesFor(const fs::path& library) const {
  if (resourceFolder.is_absolute()) return resourceFolder.lexically_normal();
  if (!library.is_absolute() || libraryFolder.is_absolute()) return std::nullopt;
  const std::vector<fs::path> folder = parts(library.parent_path());
  const std::vector<fs::path> tail = parts(libraryFolder);
  // Parts of an absolute path begin with the root, so the prefix is never empty. For example,
  // /usr/lib/x86_64-linux-gnu/libquellora.so with tail [lib, x86_64-linux-gnu] gives prefixSize 2
  // and prefix /usr, which resolves to /usr/share/quellora.
  if (tail.empty() || tail.size() >= folder.size()) return std::nullopt;
  const size_t prefixSize = folder.size() - tail.size();
  for (size_t i = 0; i < tail.size(); ++i)
    if (folder[prefixSize + i] != tail[i]) return std::nullopt;
  fs::path prefix;
  for (size_t i = 0; i < prefixSize; ++i) prefix /= folder[i];
  return (prefix / resourceFolder).lexically_normal();
}

}  // namespace Quellora::platform
