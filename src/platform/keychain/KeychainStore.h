#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/keychain/KeychainIdentity.h"
#include "platform/keychain/KeychainItem.h"
#include "platform/keychain/KeychainQuery.h"
#include "platform/keychain/KeychainStatus.h"
#include "quellora/Bytes.h"

namespace Quellora::platform {

// The keychain: items kept in one SQLite database, their data sealed with
// AES-256-GCM under a device key (see KeychainSealer). The device key lives in
// its own file beside the database, made on first use, or is given by the host.
// Folder mode 0700, files 0600; looser modes are tightened on open.
//
// Items are unique like the platform's: a generic password by (service,
// account); a key by (key class, key type, key size, application tag,
// application label); a certificate by its DER bytes. Adding a second one gives
// duplicateItem. Absent service and account are stored as empty; absent
// accessibility as whenUnlocked.
//
// Identities are not stored. An identity search matches certificates by the
// query's attributes and pairs each with the first private key whose
// applicationLabel equals the certificate's publicKeyHash; callers give both
// hashes (computed the same way, e.g. SHA-1 of the public key) when adding.
//
// Items whose data do not open (tampered, or sealed under another device key)
// make a search or update fail with decodeFailed; they are never returned, and
// remove() still deletes them. All operations are safe from several threads.
class KeychainStore {
 public:
  static constexpr std::string_view databaseFileName = "keychain.sqlite3";
  static constexpr std::string_view deviceKeyFileName = "keychain.key";

  // The store in `folder` with its own device key file. Never throws: a store
  // that could not be opened answers every call with openStatus().
  static std::shared_ptr<KeychainStore> open(const std::filesystem::path& folder);
  // The store in `folder` with a device key given by the host (32 bytes); no key file.
  static std::shared_ptr<KeychainStore> open(const std::filesystem::path& folder, const Bytes& deviceKey);
  // A store that lives in memory only.
  static std::shared_ptr<KeychainStore> inMemory(const Bytes& deviceKey);
  static std::shared_ptr<KeychainStore> inMemory();

  ~KeychainStore();
  KeychainStore(const KeychainStore&) = delete;
  KeychainStore& operator=(const KeychainStore&) = delete;

  // success, notAvailable, or badParameter for a host key of the wrong size.
  KeychainStatus openStatus() const;

  // Adds a generic password, key or certificate. Keys need keyType and keyClass;
  // keys and certificates need data.
  KeychainStatus add(const KeychainItem& item);
  // Items of a stored class (not identity), oldest first, up to the query's limit.
  // itemNotFound when none matches; `found` is filled only on success.
  KeychainStatus find(const KeychainQuery& query, std::vector<KeychainItem>& found) const;
  // Identities; the query's class must be identity.
  KeychainStatus findIdentities(const KeychainQuery& query, std::vector<KeychainIdentity>& found) const;
  // Changes the present attributes of `changes`, and the data when given, of every
  // match. All or nothing: duplicateItem when a change collides with another item.
  KeychainStatus update(const KeychainQuery& query, const KeychainAttributes& changes,
                        const std::optional<Bytes>& data = std::nullopt);
  // Deletes every match; itemNotFound when none.
  KeychainStatus remove(const KeychainQuery& query);

 private:
  struct Impl;
  KeychainStore();
  // A store set up by `open`; notAvailable when that throws.
  static std::shared_ptr<KeychainStore> opened(const std::function<void(Impl&)>& open);

  std::unique_ptr<Impl> impl_;
};

}  // namespace Quellora::platform
