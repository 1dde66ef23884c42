/*
 * The static sync finds the live recorder through a file-scope pointer that the constructor sets
 * and the destructor clears. Only the most recently built recorder is reached, and sync must be
 * called only while one exists.
 */
#include "testing/support/SyncRecorder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace Quellora::testing {

namespace {
SyncRecorder* recorder = nullptr;
}  // namespace

SyncRecorder::SyncRecorder() { recorder = this; }

SyncRecorder::~SyncRecorder() { recorder = nullptr; }

int SyncRecorder::sync(int descriptor) {
  // info starts zeroed, so if fstat fails the entry records a non-folder with inode 0.
  struct stat info {};
  ::fstat(descriptor, &info);
  const bool folder = S_ISDIR(info.st_mode);
  recorder->synced_.push_back({folder, info.st_ino});
  // This returns before fsync, so a folder sync that is made to fail is recorded but never reaches
  // fsync.
  if (recorder->failFolders && folder) {
    errno = EIO;
    return -1;
  }
  return ::fsync(descriptor);
}

std::vector<bool> SyncRecorder::folders() const {
  std::vector<bool> folders;
  for (const Synced& sync : synced_) folders.push_back(sync.folder);
  return folders;
}

}  // namespace Quellora::testing
