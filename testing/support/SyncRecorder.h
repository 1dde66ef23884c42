#pragma once

#include <sys/types.h>

#include <vector>

namespace Quellora::testing {

// Notes each sync that SyncRecorder::sync is given, for the life of the object
// (one at a time): whether it was of a folder, and which (its inode). Each is
// passed on to fsync, but that of a folder fails with EIO while `failFolders`
// is set.
class SyncRecorder {
 public:
  struct Synced {
    bool folder;
    ino_t inode;
  };

  SyncRecorder();
  ~SyncRecorder();
  SyncRecorder(const SyncRecorder&) = delete;
  SyncRecorder& operator=(const SyncRecorder&) = delete;

  // The sync function to give the code under test.
  static int sync(int descriptor);

  const std::vector<Synced>& synced() const { return synced_; }
  // Whether each sync was of a folder, in order.
  std::vector<bool> folders() const;
  void clear() { synced_.clear(); }

  bool failFolders = false;

 private:
  std::vector<Synced> synced_;
};

}  // namespace Quellora::testing
