#pragma once

#include <filesystem>
#include <optional>

namespace Quellora::platform {

// Where an installed kit keeps its resources. `libraryFolder` is the library's
// folder under the install prefix ("lib", "lib64", "lib/x86_64-linux-gnu");
// `resourceFolder` is the resource folder under the prefix ("share/quellora"),
// or absolute when it lies outside it.
struct InstallLayout {
  std::filesystem::path libraryFolder;
  std::filesystem::path resourceFolder;

  // The resource folder of the installed kit whose library file is `library`:
  // the prefix is the library's folder less `libraryFolder`. None when the
  // library does not sit in that folder (a build tree, a copied library).
  std::optional<std::filesystem::path> resourcesFor(const std::filesystem::path& library) const;
};

}  // namespace Quellora::platform
