#pragma once

#include <unistd.h>

#include <filesystem>
#include <string_view>

namespace Quellora::platform {

// The kit's data folders. Everything lives under one home folder:
// $QUELLORA_HOME, else $XDG_DATA_HOME/quellora, else ~/.local/share/quellora.
class FileLocations {
 public:
  explicit FileLocations(std::filesystem::path home);
  // The home folder the environment names. ~ is $HOME, else the account's home in
  // the password database; a relative HOME or XDG_DATA_HOME is passed over (it would
  // name another folder in each working folder). Throws Error, in one line, when
  // QUELLORA_HOME is relative or when neither gives a home.
  static FileLocations fromEnvironment();
  // Makes the home folder when it is missing and from then on names it by its real path: a home that is a
  // symbolic link (the user's choice) serves, while the folders the kit makes under it never are links.
  // Throws Error, in one line, when it cannot.
  void makeHome();

  const std::filesystem::path& home() const { return home_; }
  // Each folder is created (mode 0700) when first asked for.
  std::filesystem::path documents() const;
  std::filesystem::path caches() const;
  std::filesystem::path folder(std::string_view name) const;

 private:
  std::filesystem::path home_;
};

// Makes a folder of the kit, `folder` (and its missing parents), or sets an existing one to mode 0700. A
// folder that is a symbolic link is refused: the kit neither changes nor fills a folder it did not make.
// Throws std::filesystem::filesystem_error, in one line.
void createPrivateFolder(const std::filesystem::path& folder);

// How a write is made to last: ::fsync, or in tests one that notes what it syncs or fails.
using SyncFunction = int (*)(int descriptor);

// Syncs the folder that holds `file`, so that a name just given there (a rename, a link) outlives a power
// cut. Throws std::filesystem::filesystem_error.
void syncFolderOf(const std::filesystem::path& file, SyncFunction sync = ::fsync);

// Writes `contents` to a new temporary file beside `file`, in its existing folder, and renames it over
// `file`, so readers see the old or the new contents, never a part. Mode 0600. The new file is synced before
// the rename and the folder after it, so that a power cut leaves the new contents, or the old ones whole.
// Throws std::filesystem::filesystem_error on failure.
void writeFileAtomically(const std::filesystem::path& file, std::string_view contents, SyncFunction sync = ::fsync);

}  // namespace Quellora::platform
