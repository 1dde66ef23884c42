/*
 * Keeps keychain items in one SQLite table, each row holding its attributes in the clear for
 * matching and its data sealed by KeychainSealer under associated data built from those
 * attributes. open and inMemory never throw: a failure leaves openStatus other than success, and
 * every operation then returns it. Each operation runs in guarded under one mutex, which turns
 * undecodable rows, constraint violations and other exceptions into status codes. Operations check
 * the item class and attributes, bind parameters in KeychainRow's column order, and open every row
 * they return, so one row that does not decrypt fails the whole call.
 */
#include "platform/keychain/KeychainStore.h"

#include <sqlite3.h>

#include <functional>
#include <mutex>
#include <string>

#include "platform/foundation/FileLocations.h"
#include "platform/keychain/KeychainFiles.h"
#include "platform/keychain/KeychainRow.h"
#include "platform/keychain/KeychainSealer.h"
#include "platform/keychain/SqliteDatabase.h"
#include "platform/keychain/SqliteError.h"
#include "platform/keychain/SqliteStatement.h"
#include "platform/log/OSLog.h"

namespace Quellora::platform {

namespace fs = std::filesystem;

namespace {

// Partial unique indexes say what a duplicate is for each class: a password by service and
// account; a key by class, type, size, tag and label, with absent values mapped to -1 or an empty
// blob so two absent ones still clash; a certificate by its fingerprint.
constexpr const char* schemaSql =
    "CREATE TABLE IF NOT EXISTS items ("
    " id INTEGER PRIMARY KEY, item_class INTEGER NOT NULL, service BLOB, account BLOB, label BLOB,"
    " accessibility INTEGER, application_tag BLOB, application_label BLOB, key_type INTEGER, key_class INTEGER,"
    " key_size INTEGER, public_key_hash BLOB, fingerprint BLOB, sealed BLOB NOT NULL);"
    "CREATE UNIQUE INDEX IF NOT EXISTS unique_generic_password ON items(service, account) WHERE item_class = 0;"
    "CREATE UNIQUE INDEX IF NOT EXISTS unique_key ON items(key_class, key_type, ifnull(key_size, -1),"
    " ifnull(application_tag, x''), ifnull(application_label, x'')) WHERE item_class = 1;"
    "CREATE UNIQUE INDEX IF NOT EXISTS unique_certificate ON items(fingerprint) WHERE item_class = 2;";

// The column list in KeychainRow order, each name prefixed by t so the identity join can name the
// c. and k. columns.
#define ITEM_COLUMNS(t)                                                                                         \
  t "item_class, " t "service, " t "account, " t "label, " t "accessibility, " t "application_tag, " t         \
    "application_label, " t "key_type, " t "key_class, " t "key_size, " t "public_key_hash, " t "fingerprint, " t \
    "sealed"

// Parameters 1 to 11 as bound by KeychainRow::bindFilter; NULL matches anything.
#define ITEM_FILTER(t)                                                                              \
  t "item_class = ?1 AND (?2 IS NULL OR " t "service = ?2) AND (?3 IS NULL OR " t "account = ?3)"   \
    " AND (?4 IS NULL OR " t "label = ?4) AND (?5 IS NULL OR " t "accessibility = ?5)"            \
    " AND (?6 IS NULL OR " t "application_tag = ?6) AND (?7 IS NULL OR " t "application_label = ?7)" \
    " AND (?8 IS NULL OR " t "key_type = ?8) AND (?9 IS NULL OR " t "key_class = ?9)"             \
    " AND (?10 IS NULL OR " t "key_size = ?10) AND (?11 IS NULL OR " t "public_key_hash = ?11)"

constexpr const char* insertSql =
    "INSERT INTO items (" ITEM_COLUMNS("") ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)";
// ?12 is the row limit, 1 or -1, which SQLite reads as no limit; ORDER BY id makes the first match
// the oldest row.
constexpr const char* selectSql =
    "SELECT id, " ITEM_COLUMNS("") " FROM items WHERE " ITEM_FILTER("") " ORDER BY id LIMIT ?12";
// Rewrites every column, since the sealed data must change whenever its associated data does; ?14
// is the row id.
constexpr const char* updateSql =
    "UPDATE items SET item_class = ?1, service = ?2, account = ?3, label = ?4, accessibility = ?5,"
    " application_tag = ?6, application_label = ?7, key_type = ?8, key_class = ?9, key_size = ?10,"
    " public_key_hash = ?11, fingerprint = ?12, sealed = ?13 WHERE id = ?14";
// Deletes by the filter alone; rows are removed without being opened.
constexpr const char* deleteSql = "DELETE FROM items WHERE " ITEM_FILTER("");
// Certificates with every private key that shares their public-key hash.
constexpr const char* identitySql =
    "SELECT c.id, " ITEM_COLUMNS("c.") ", " ITEM_COLUMNS("k.")
    " FROM items c JOIN items k ON k.item_class = 1 AND k.key_class = 1 AND k.application_label = c.public_key_hash"
    " WHERE " ITEM_FILTER("c.") " ORDER BY c.id, k.id";

#undef ITEM_COLUMNS
#undef ITEM_FILTER

// An item whose sealed data does not open.
struct ItemDoesNotOpen {};

// Bits naming the attributes of KeychainAttributes.
namespace field {
constexpr unsigned service = 1u << 0;
constexpr unsigned account = 1u << 1;
constexpr unsigned label = 1u << 2;
constexpr unsigned accessibility = 1u << 3;
constexpr unsigned applicationTag = 1u << 4;
constexpr unsigned applicationLabel = 1u << 5;
constexpr unsigned keyType = 1u << 6;
constexpr unsigned keyClass = 1u << 7;
constexpr unsigned keySizeInBits = 1u << 8;
constexpr unsigned publicKeyHash = 1u << 9;
}  // namespace field

// One bit for each present attribute; masked with allowedFields to find attributes that do not
// belong to the class.
unsigned presentFields(const KeychainAttributes& a) {
  using namespace field;
  return (a.service ? service : 0u) | (a.account ? account : 0u) | (a.label ? label : 0u) |
         (a.accessibility ? accessibility : 0u) | (a.applicationTag ? applicationTag : 0u) |
         (a.applicationLabel ? applicationLabel : 0u) | (a.keyType ? keyType : 0u) | (a.keyClass ? keyClass : 0u) |
         (a.keySizeInBits ? keySizeInBits : 0u) | (a.publicKeyHash ? publicKeyHash : 0u);
}

// Identity takes the certificate's attributes because its queries filter the certificate side of
// the join.
unsigned allowedFields(KeychainItemClass itemClass) {
  using namespace field;
  switch (itemClass) {
    case KeychainItemClass::genericPassword:
      return service | account | label | accessibility;
    case KeychainItemClass::key:
      return label | accessibility | applicationTag | applicationLabel | keyType | keyClass | keySizeInBits;
    case KeychainItemClass::certificate:
    case KeychainItemClass::identity:
      return label | accessibility | publicKeyHash;
  }
  // Reached only for a value outside the enumeration, which then allows no attribute.
  return 0;
}

bool validAttributes(KeychainItemClass itemClass, const KeychainAttributes& attributes) {
  // A key size of 0 or less is refused in queries and in changes.
  return (presentFields(attributes) & ~allowedFields(itemClass)) == 0 &&
         (!attributes.keySizeInBits || *attributes.keySizeInBits > 0);
}

bool isStoredClass(KeychainItemClass itemClass) { return itemClass != KeychainItemClass::identity; }

// Keys and certificates are nothing without their bytes; a password may be empty.
bool validData(KeychainItemClass itemClass, const Bytes& data) {
  // A password of zero bytes is valid; a key or certificate with no bytes is badParameter.
  return itemClass == KeychainItemClass::genericPassword || !data.empty();
}

bool validNewItem(const KeychainItem& item) {
  const KeychainAttributes& a = item.attributes;
  // Identity cannot be added, and a new key must name its type and class.
  return isStoredClass(item.itemClass) && validAttributes(item.itemClass, a) && validData(item.itemClass, item.data) &&
         (item.itemClass != KeychainItemClass::key || (a.keyType && a.keyClass));
}

// Defaults go into the stored attributes, and so into the associated data, before sealing.
KeychainAttributes withDefaults(KeychainItemClass itemClass, KeychainAttributes attributes) {
  if (itemClass == KeychainItemClass::genericPassword) {
    // Empty rather than NULL, because SQLite treats NULLs as distinct in a unique index and would
    // let a second password with no service or account in.
    if (!attributes.service) attributes.service = std::string();
    if (!attributes.account) attributes.account = std::string();
  }
  if (!attributes.accessibility) attributes.accessibility = KeychainAccessibility::whenUnlocked;
  return attributes;
}

template <class T>
void overwrite(std::optional<T>& target, const std::optional<T>& change) {
  if (change) target = change;
}

// Present changes replace stored values and absent ones keep them, so no attribute can be cleared
// through an update.
KeychainAttributes merged(KeychainAttributes attributes, const KeychainAttributes& changes) {
  overwrite(attributes.service, changes.service);
  overwrite(attributes.account, changes.account);
  overwrite(attributes.label, changes.label);
  overwrite(attributes.accessibility, changes.accessibility);
  overwrite(attributes.applicationTag, changes.applicationTag);
  overwrite(attributes.applicationLabel, changes.applicationLabel);
  overwrite(attributes.keyType, changes.keyType);
  overwrite(attributes.keyClass, changes.keyClass);
  overwrite(attributes.keySizeInBits, changes.keySizeInBits);
  overwrite(attributes.publicKeyHash, changes.publicKeyHash);
  return attributes;
}

// A row with stored values out of range is reported like one that does not decrypt, as
// decodeFailed.
KeychainRow readRow(const SqliteStatement& statement, int firstColumn) {
  std::optional<KeychainRow> row = KeychainRow::read(statement, firstColumn);
  if (!row) throw ItemDoesNotOpen{};
  return *row;
}

}  // namespace

// openStatus stays notAvailable until openDatabase finishes; the mutex serialises every operation
// on the database and sealer.
struct KeychainStore::Impl {
  KeychainStatus openStatus = KeychainStatus::notAvailable;
  std::unique_ptr<KeychainSealer> sealer;
  std::unique_ptr<SqliteDatabase> database;
  mutable std::mutex mutex;

  void openDatabase(const std::string& path, const Bytes& deviceKey, bool journalled);
  KeychainStatus guarded(const std::function<KeychainStatus()>& work) const;
  KeychainRow sealedRow(KeychainItemClass itemClass, const KeychainAttributes& attributes, const Bytes& data) const;
  Bytes openRow(const KeychainRow& row) const;
  KeychainItem openItem(const KeychainRow& row) const;
};

void KeychainStore::Impl::openDatabase(const std::string& path, const Bytes& deviceKey, bool journalled) {
  sealer = std::make_unique<KeychainSealer>(deviceKey);
  database = std::make_unique<SqliteDatabase>(path);
  // WAL journaling with full syncs for files; the in-memory database skips both.
  if (journalled) {
    database->execute("PRAGMA journal_mode = WAL");
    database->execute("PRAGMA synchronous = FULL");
  }
  database->execute(schemaSql);
  // Set last, so an exception from any step above leaves the store unavailable.
  openStatus = KeychainStatus::success;
}

KeychainStatus KeychainStore::Impl::guarded(const std::function<KeychainStatus()>& work) const {
  // Read without the lock: openStatus is only written while opening, before the store is handed
  // out.
  if (openStatus != KeychainStatus::success) return openStatus;
  std::lock_guard lock(mutex);
  try {
    return work();
  } catch (const ItemDoesNotOpen&) {
    return KeychainStatus::decodeFailed;
  } catch (const SqliteError& error) {
    // Any constraint violation, such as a clash in the unique indexes, is reported as
    // duplicateItem; other SQLite errors as ioFailure.
    return error.primaryCode() == SQLITE_CONSTRAINT ? KeychainStatus::duplicateItem : KeychainStatus::ioFailure;
  } catch (const std::exception&) {
    return KeychainStatus::ioFailure;
  }
}

KeychainRow KeychainStore::Impl::sealedRow(KeychainItemClass itemClass, const KeychainAttributes& attributes,
                                           const Bytes& data) const {
  // The fingerprint is set before associatedData is built, because the associated data includes
  // it.
  KeychainRow row{itemClass, attributes, std::nullopt, {}};
  if (itemClass == KeychainItemClass::certificate) row.fingerprint = sealer->fingerprint(data);
  row.sealed = sealer->seal(data, row.associatedData());
  return row;
}

Bytes KeychainStore::Impl::openRow(const KeychainRow& row) const {
  // The associated data is rebuilt from the stored attributes, so an attribute changed directly in
  // the database makes the row fail to open.
  std::optional<Bytes> data = sealer->open(row.sealed, row.associatedData());
  if (!data) throw ItemDoesNotOpen{};
  return *data;
}

KeychainItem KeychainStore::Impl::openItem(const KeychainRow& row) const {
  return KeychainItem{row.itemClass, row.attributes, openRow(row)};
}

KeychainStore::KeychainStore() : impl_(std::make_unique<Impl>()) {}
KeychainStore::~KeychainStore() = default;

std::shared_ptr<KeychainStore> KeychainStore::opened(const std::function<void(Impl&)>& open) {
  std::shared_ptr<KeychainStore> store(new KeychainStore());
  // Any exception while opening is logged and the Impl replaced by a fresh one, dropping a
  // half-made sealer or database.
  try {
    open(*store->impl_);
  } catch (const std::exception& error) {
    store->impl_ = std::make_unique<Impl>();  // notAvailable
    OSLog("com.quellora.platform", "keychain").log(OSLogType::error, std::string("no keychain: ") + error.what());
  }
  return store;
}

std::shared_ptr<KeychainStore> KeychainStore::open(const fs::path& folder) {
  return opened([&](Impl& impl) {
    // Folder first, then the device key, then the database file's modes, and only then SQLite
    // opens it.
    createPrivateFolder(folder);
    const Bytes deviceKey = loadOrCreateDeviceKey(folder / deviceKeyFileName);
    preparePrivateDatabaseFile(folder / databaseFileName);
    impl.openDatabase(folder / databaseFileName, deviceKey, true);
  });
}

std::shared_ptr<KeychainStore> KeychainStore::open(const fs::path& folder, const Bytes& deviceKey) {
  return opened([&](Impl& impl) {
    // A caller key of the wrong size gives badParameter without touching the folder.
    if (deviceKey.size() != KeychainSealer::keySize) {
      impl.openStatus = KeychainStatus::badParameter;
      return;
    }
    createPrivateFolder(folder);
    preparePrivateDatabaseFile(folder / databaseFileName);
    impl.openDatabase(folder / databaseFileName, deviceKey, true);
  });
}

std::shared_ptr<KeychainStore> KeychainStore::inMemory(const Bytes& deviceKey) {
  return opened([&](Impl& impl) {
    if (deviceKey.size() != KeychainSealer::keySize) {
      impl.openStatus = KeychainStatus::badParameter;
      return;
    }
    impl.openDatabase(":memory:", deviceKey, false);
  });
}

// A fresh random key, known to no other store.
std::shared_ptr<KeychainStore> KeychainStore::inMemory() { return inMemory(KeychainSealer::randomKey()); }

KeychainStatus KeychainStore::openStatus() const { return impl_->openStatus; }

KeychainStatus KeychainStore::add(const KeychainItem& item) {
  return impl_->guarded([&] {
    // Checked before sealing, so an invalid item writes nothing.
    if (!validNewItem(item)) return KeychainStatus::badParameter;
    const KeychainRow row = impl_->sealedRow(item.itemClass, withDefaults(item.itemClass, item.attributes), item.data);
    SqliteStatement insert(impl_->database->handle(), insertSql);
    row.bind(insert);
    // A duplicate throws SqliteError here and comes back from guarded as duplicateItem.
    insert.step();
    return KeychainStatus::success;
  });
}

KeychainStatus KeychainStore::find(const KeychainQuery& query, std::vector<KeychainItem>& found) const {
  return impl_->guarded([&] {
    if (!isStoredClass(query.itemClass) || !validAttributes(query.itemClass, query.match)) {
      return KeychainStatus::badParameter;
    }
    SqliteStatement select(impl_->database->handle(), selectSql);
    KeychainRow::bindFilter(select, query.itemClass, query.match);
    select.bind(KeychainRow::filterParameterCount + 1, int64_t{query.limit == KeychainMatchLimit::one ? 1 : -1});
    // found is replaced only when at least one item matches and every matching row opens.
    std::vector<KeychainItem> items;
    while (select.step()) items.push_back(impl_->openItem(readRow(select, 1)));
    if (items.empty()) return KeychainStatus::itemNotFound;
    found = std::move(items);
    return KeychainStatus::success;
  });
}

KeychainStatus KeychainStore::findIdentities(const KeychainQuery& query, std::vector<KeychainIdentity>& found) const {
  return impl_->guarded([&] {
    // Only identity queries are accepted, with certificate attributes.
    if (query.itemClass != KeychainItemClass::identity || !validAttributes(query.itemClass, query.match)) {
      return KeychainStatus::badParameter;
    }
    SqliteStatement select(impl_->database->handle(), identitySql);
    // The filter applies to the certificate side, so the match is bound with certificate as the
    // class.
    KeychainRow::bindFilter(select, KeychainItemClass::certificate, query.match);
    std::vector<KeychainIdentity> identities;
    std::optional<int64_t> lastCertificate;
    while (select.step()) {
      const std::optional<int64_t> certificate = select.integer(0);
      // Rows come sorted by certificate id then key id, so a repeated id is another key of the
      // same certificate.
      if (certificate == lastCertificate) continue;  // one key per certificate: the oldest
      // With limit one the loop stops at the second certificate, leaving the oldest certificate
      // with its oldest key.
      if (lastCertificate && query.limit == KeychainMatchLimit::one) break;
      lastCertificate = certificate;
      // Columns 1 to 13 are the certificate and 14 to 26 the key, after c.id in column 0.
      identities.push_back({impl_->openItem(readRow(select, 1)),
                            impl_->openItem(readRow(select, 1 + KeychainRow::columnCount))});
    }
    if (identities.empty()) return KeychainStatus::itemNotFound;
    found = std::move(identities);
    return KeychainStatus::success;
  });
}

KeychainStatus KeychainStore::update(const KeychainQuery& query, const KeychainAttributes& changes,
                                     const std::optional<Bytes>& data) {
  return impl_->guarded([&] {
    // A change must carry at least one attribute or new data; new data for a key or certificate
    // may not be empty.
    const bool validChange = (presentFields(changes) != 0 || data) && validAttributes(query.itemClass, changes) &&
                             (!data || validData(query.itemClass, *data));
    if (!isStoredClass(query.itemClass) || !validAttributes(query.itemClass, query.match) || !validChange) {
      return KeychainStatus::badParameter;
    }
    KeychainStatus status = KeychainStatus::itemNotFound;
    // Inside one transaction every match is collected first, and the select closed by its scope,
    // before any row is rewritten.
    impl_->database->transaction([&] {
      std::vector<std::pair<int64_t, KeychainRow>> matches;
      {
        SqliteStatement select(impl_->database->handle(), selectSql);
        KeychainRow::bindFilter(select, query.itemClass, query.match);
        // -1: every match, whatever the query's limit.
        select.bind(KeychainRow::filterParameterCount + 1, int64_t{-1});
        while (select.step()) matches.emplace_back(*select.integer(0), readRow(select, 1));
      }
      for (const auto& [id, row] : matches) {
        // Every match is opened, even when new data is given, so a row that does not open fails
        // the update with decodeFailed.
        const Bytes current = impl_->openRow(row);
        const KeychainRow changed =
            impl_->sealedRow(row.itemClass, merged(row.attributes, changes), data ? *data : current);
        SqliteStatement write(impl_->database->handle(), updateSql);
        changed.bind(write);
        // The row id goes to ?14, after the 13 column parameters.
        write.bind(KeychainRow::columnCount + 1, id);
        write.step();
        status = KeychainStatus::success;
      }
    });
    // itemNotFound when nothing matched, success once any row was rewritten.
    return status;
  });
}

KeychainStatus KeychainStore::remove(const KeychainQuery& query) {
  return impl_->guarded([&] {
    if (!isStoredClass(query.itemClass) || !validAttributes(query.itemClass, query.match)) {
      return KeychainStatus::badParameter;
    }
    SqliteStatement erase(impl_->database->handle(), deleteSql);
    KeychainRow::bindFilter(erase, query.itemClass, query.match);
    erase.step();
    // changes() is read right after this delete: 0 means no row matched.
    return impl_->database->changes() == 0 ? KeychainStatus::itemNotFound : KeychainStatus::success;
  });
}

}  // namespace Quellora::platform
