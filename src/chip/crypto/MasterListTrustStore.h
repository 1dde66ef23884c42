#pragma once

#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

struct stack_st_X509;

namespace Quellora {

// The trust anchors of a CSCA master list (a PEM certificate bundle), read once
// and shared by every chain check against the same file until the file changes.
// Immutable once made: checks on several threads may use one store.
class MasterListTrustStore {
 public:
  // What tells one version of a file from another.
  struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    bool operator==(const FileIdentity& other) const;
  };

  // The store of the file at `path`: the one already read when the file's
  // device, inode, size and modification time (to the nanosecond) are unchanged,
  // otherwise read anew. Null, with nothing kept for the path, when the file
  // cannot be read or holds no certificate.
  static std::shared_ptr<const MasterListTrustStore> forFile(const std::filesystem::path& path);
  // Reads the file without the cache; null as forFile.
  static std::shared_ptr<const MasterListTrustStore> load(const std::filesystem::path& path);

  // A PEM block that OpenSSL's reader refuses; one such block leaves the whole file without certificates.
  struct BrokenBlock {
    size_t ordinal = 0;  // 1 for the file's first block
    size_t line = 0;     // of its BEGIN line, from 1
    std::string label;   // as in "-----BEGIN <label>-----"
    bool encrypted = false;  // it asks for a pass phrase, which the kit never gives
  };
  // The first broken block of the file at `path`; absent when it has none or cannot be read.
  static std::optional<BrokenBlock> brokenBlock(const std::filesystem::path& path);

  // The certificates in file order; owned by the store.
  stack_st_X509* anchors() const { return anchors_.get(); }
  size_t size() const;
  const FileIdentity& identity() const { return identity_; }

 private:
  using Anchors = std::unique_ptr<stack_st_X509, void (*)(stack_st_X509*)>;
  MasterListTrustStore(FileIdentity identity, Anchors anchors);

  FileIdentity identity_;
  Anchors anchors_;
};

}  // namespace Quellora
