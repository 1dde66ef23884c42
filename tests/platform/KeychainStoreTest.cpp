/*
 * Exercises KeychainStore, an item store kept in a SQLite database beside a device key file, or
 * held in memory, whose item data is sealed by KeychainSealer. Helpers build the three item
 * classes the tests use, along with the queries that match them: generic passwords named by
 * service and account, keys named by tag and public key hash, and certificates. The fixture gives
 * file-based tests a private temporary folder and starts no threads, so a test may fork. The tests
 * cover file modes, persistence, a killed writer, direct tampering with the table, uniqueness and
 * update rules per class, identity pairing, parameter checks, unusual bytes, concurrent writers,
 * the sealer, status raw values and the store held by Services.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/Services.h"
#include "platform/foundation/FileLocations.h"
#include "platform/keychain/KeychainFiles.h"
#include "platform/keychain/KeychainSealer.h"
#include "platform/keychain/KeychainStore.h"
#include "quellora/Error.h"
#include "testing/support/SyncRecorder.h"
#include "testing/support/TemporaryFolder.h"
#include "testing/support/TestServices.h"

using namespace Quellora::platform;
using Quellora::Bytes;
namespace fs = std::filesystem;

namespace {

// Copies the characters byte for byte, so embedded NULs and high bytes survive into the item data
// the tests compare against.
Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Keeps only the permission bits, so a private file reads as 0600 whatever its type bits. If stat
// cannot read the path, info stays zeroed and the result is 0.
mode_t modeOf(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 0777;
}

// Reads the raw bytes of the whole file, so a test can search them for a secret stored in plain
// text.
std::string fileContents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Builds a generic password named by service and account, with the value as its data.
// Accessibility is set to afterFirstUnlock, since an item added without one reads back as
// whenUnlocked.
KeychainItem password(std::string service, std::string account, std::string_view value) {
  KeychainItem item{KeychainItemClass::genericPassword, {}, bytes(value)};
  item.attributes.service = std::move(service);
  item.attributes.account = std::move(account);
  item.attributes.accessibility = KeychainAccessibility::afterFirstUnlock;
  return item;
}

// Matches one generic password by service and account. Match fields left unset do not narrow the
// search.
KeychainQuery passwordQuery(std::string service, std::string account) {
  KeychainQuery query{KeychainItemClass::genericPassword, {}, KeychainMatchLimit::one};
  query.match.service = std::move(service);
  query.match.account = std::move(account);
  return query;
}

// Builds a private RSA key of 2048 bits: the tag goes into applicationTag, the public key hash
// into applicationLabel, and der becomes the data. The store treats the label as a plain
// attribute, not part of the key's identity.
KeychainItem privateKey(std::string_view tag, std::string_view label, std::string_view publicKeyHash,
                        std::string_view der) {
  KeychainItem item{KeychainItemClass::key, {}, bytes(der)};
  item.attributes.applicationTag = bytes(tag);
  item.attributes.label = bytes(label);
  item.attributes.applicationLabel = bytes(publicKeyHash);
  item.attributes.keyType = KeychainKeyType::rsa;
  item.attributes.keyClass = KeychainKeyClass::privateKey;
  item.attributes.keySizeInBits = 2048;
  item.attributes.accessibility = KeychainAccessibility::afterFirstUnlock;
  return item;
}

// Matches keys by tag alone, so it finds private and public halves and every key pair under that
// tag.
KeychainQuery keyQuery(std::string_view tag) {
  KeychainQuery query{KeychainItemClass::key, {}, KeychainMatchLimit::one};
  query.match.applicationTag = bytes(tag);
  return query;
}

// Builds a certificate whose label and publicKeyHash are attributes and whose data is der. Two
// certificates with equal data collide whatever their labels.
KeychainItem certificate(std::string_view label, std::string_view publicKeyHash, std::string_view der) {
  KeychainItem item{KeychainItemClass::certificate, {}, bytes(der)};
  item.attributes.label = bytes(label);
  item.attributes.publicKeyHash = bytes(publicKeyHash);
  item.attributes.accessibility = KeychainAccessibility::afterFirstUnlock;
  return item;
}

// Matches any class by label. The default limit of one returns only the first match in insertion
// order.
KeychainQuery labelQuery(KeychainItemClass itemClass, std::string_view label,
                         KeychainMatchLimit limit = KeychainMatchLimit::one) {
  KeychainQuery query{itemClass, {}, limit};
  query.match.label = bytes(label);
  return query;
}

// Forces the limit to all and ignores the status. found starts empty, and a failed search leaves
// it alone, so failure gives an empty vector.
std::vector<KeychainItem> findAll(const KeychainStore& store, KeychainQuery query) {
  query.limit = KeychainMatchLimit::all;
  std::vector<KeychainItem> found;
  store.find(query, found);
  return found;
}

// Returns the first match's data, or nullopt for any status other than success, so a test can
// compare the result in one EXPECT_EQ.
std::optional<Bytes> findData(const KeychainStore& store, const KeychainQuery& query) {
  std::vector<KeychainItem> found;
  if (store.find(query, found) != KeychainStatus::success) return std::nullopt;
  return found.at(0).data;
}

// Runs one SQL statement directly on the database file, as an intruder would.
void tamper(const fs::path& database, const char* sql) {
  // A separate SQLite connection changes rows behind the store's back, so the store can only
  // notice the change on its next read.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  // A statement that matched no row would leave the database as it was and make the tampering case
  // pass for nothing, so at least one change is required.
  EXPECT_GT(sqlite3_changes(db), 0);
  sqlite3_close(db);
}

// A private temporary folder; no threads of the test services, so a test may fork.
class KeychainStoreFiles : public ::testing::Test {
 protected:
  Quellora::testing::TemporaryFolder temporary{"quellora-keychain"};
  fs::path root = temporary.path();
  // The Keychain folder is not created here. KeychainStore::open creates it, and tests that need
  // it earlier create it themselves.
  fs::path folder = root / "Keychain";
  // The file names come from the store's own constants, so the tests follow whatever names the
  // store uses.
  fs::path database = folder / KeychainStore::databaseFileName;
  fs::path keyFile = folder / KeychainStore::deviceKeyFileName;
};

}  // namespace

// --- files, modes and sealing ---

TEST_F(KeychainStoreFiles, KeepsItsFilesPrivate) {
  // Opening into a folder that does not exist yet creates it, together with the device key file.
  auto store = KeychainStore::open(folder);
  ASSERT_EQ(store->openStatus(), KeychainStatus::success);
  ASSERT_EQ(store->add(password("svc", "acct", "value")), KeychainStatus::success);

  EXPECT_EQ(modeOf(folder), 0700u);
  EXPECT_EQ(modeOf(database), 0600u);
  EXPECT_EQ(modeOf(keyFile), 0600u);
  // The key file holds exactly the raw key, KeychainSealer::keySize bytes, with nothing around it.
  EXPECT_EQ(fs::file_size(keyFile), KeychainSealer::keySize);
  // SQLite creates the write-ahead log and shared-memory files only in WAL mode and while they are
  // in use, so each is checked only if present.
  for (const char* suffix : {"-wal", "-shm"}) {
    const fs::path companion = database.string() + suffix;
    if (fs::exists(companion)) {
      EXPECT_EQ(modeOf(companion), 0600u) << suffix;
    }
  }
}

// A new device key is synced, then its folder once the key is in place, so that a power cut cannot take the
// key from the items sealed under it. A key already there is only read.
TEST_F(KeychainStoreFiles, ANewDeviceKeyIsSyncedThenItsFolder) {
  // loadOrCreateDeviceKey is called directly so that its sync hook can be recorded. The folder
  // must already exist.
  fs::create_directory(folder);
  Quellora::testing::SyncRecorder syncs;
  const Bytes key = loadOrCreateDeviceKey(keyFile, syncs.sync);
  // folders() lists whether each recorded sync was of a folder. A new key must give exactly two
  // syncs: the key file first, then its folder.
  EXPECT_EQ(syncs.folders(), (std::vector<bool>{false, true})) << "the folder was not synced after the key was linked";
  syncs.clear();
  // A second call returns the same key and syncs nothing, because an existing key file is only
  // read.
  EXPECT_EQ(loadOrCreateDeviceKey(keyFile, syncs.sync), key);
  EXPECT_TRUE(syncs.synced().empty());
}

// One add makes the folder, database and key file exist; their modes are then loosened to
// world-readable. Reopening must restore 0700 and 0600, and the item must still read back.
TEST_F(KeychainStoreFiles, TightensLooseModesOnOpen) {
  KeychainStore::open(folder)->add(password("svc", "acct", "value"));
  fs::permissions(folder, fs::perms::all, fs::perm_options::replace);
  fs::permissions(database, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read, fs::perm_options::replace);
  fs::permissions(keyFile, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                  fs::perm_options::replace);

  auto store = KeychainStore::open(folder);
  ASSERT_EQ(store->openStatus(), KeychainStatus::success);
  EXPECT_EQ(modeOf(folder), 0700u);
  EXPECT_EQ(modeOf(database), 0600u);
  EXPECT_EQ(modeOf(keyFile), 0600u);
  EXPECT_EQ(findData(*store, passwordQuery("svc", "acct")), bytes("value"));
}

TEST_F(KeychainStoreFiles, ItemsPersistAcrossReopen) {
  {
    // This store is destroyed at the end of the block, so the second open sees only what reached
    // the files.
    auto store = KeychainStore::open(folder);
    ASSERT_EQ(store->add(password("com.quellora.sdk", "fcm_token_sandbox", "token")), KeychainStatus::success);
    ASSERT_EQ(store->add(privateKey("tag", "label", "hash", "key-der")), KeychainStatus::success);
    ASSERT_EQ(store->add(certificate("label", "hash", "cert-der")), KeychainStatus::success);
  }
  auto store = KeychainStore::open(folder);
  EXPECT_EQ(findData(*store, passwordQuery("com.quellora.sdk", "fcm_token_sandbox")), bytes("token"));
  EXPECT_EQ(findData(*store, keyQuery("tag")), bytes("key-der"));
  EXPECT_EQ(findData(*store, labelQuery(KeychainItemClass::certificate, "label")), bytes("cert-der"));
}

TEST_F(KeychainStoreFiles, NoItemDataIsStoredInTheClear) {
  // The secret is long and distinctive, so a byte search of the files finds it if any unsealed
  // copy is stored.
  const std::string secret = "member-id-7f3a9c-the-secret-value";
  {
    auto store = KeychainStore::open(folder);
    ASSERT_EQ(store->add(password("svc", "acct", secret)), KeychainStatus::success);
    ASSERT_EQ(store->add(privateKey("tag", "label", "hash", secret + "-key")), KeychainStatus::success);
    ASSERT_EQ(store->add(certificate("label", "hash", secret + "-cert")), KeychainStatus::success);
    // While the store is open the data may sit in the write-ahead log.
    for (const fs::path& file : {database, fs::path(database.string() + "-wal")}) {
      if (fs::exists(file)) {
        EXPECT_EQ(fileContents(file).find(secret), std::string::npos) << file;
      }
    }
  }
  // The main file is checked again after the store closes, since logged pages may have been copied
  // into it by then.
  EXPECT_EQ(fileContents(database).find(secret), std::string::npos);
}

TEST_F(KeychainStoreFiles, ADatabaseCopiedWithoutItsKeyFileYieldsNothing) {
  KeychainStore::open(folder)->add(password("svc", "acct", "secret"));
  const fs::path elsewhere = root / "Copied";
  fs::create_directories(elsewhere);
  fs::copy_file(database, elsewhere / KeychainStore::databaseFileName);

  auto copy = KeychainStore::open(elsewhere);  // makes a new device key
  ASSERT_EQ(copy->openStatus(), KeychainStatus::success);
  std::vector<KeychainItem> found;
  // Under the new device key the copied row cannot be opened, so find reports decodeFailed and
  // returns nothing rather than garbage. Update reports the same status.
  EXPECT_EQ(copy->find(passwordQuery("svc", "acct"), found), KeychainStatus::decodeFailed);
  EXPECT_TRUE(found.empty());
  EXPECT_EQ(copy->update(passwordQuery("svc", "acct"), {}, bytes("other")), KeychainStatus::decodeFailed);
  // The unreadable item can still be replaced, as the kit does: delete, then add.
  EXPECT_EQ(copy->remove(passwordQuery("svc", "acct")), KeychainStatus::success);
  // The add succeeds only because the remove cleared the unreadable row; otherwise service and
  // account would collide.
  EXPECT_EQ(copy->add(password("svc", "acct", "fresh")), KeychainStatus::success);
  EXPECT_EQ(findData(*copy, passwordQuery("svc", "acct")), bytes("fresh"));
  // The original still reads under its own key.
  EXPECT_EQ(findData(*KeychainStore::open(folder), passwordQuery("svc", "acct")), bytes("secret"));
}

// A 32-byte host key given to open replaces the device key, so no key file is written. A store
// opened with a different host key, or with the device key, cannot read what this key sealed.
TEST_F(KeychainStoreFiles, HostKeyOpensOnlyWhatItSealed) {
  const Bytes hostKey(32, 0x11);
  auto store = KeychainStore::open(folder, hostKey);
  ASSERT_EQ(store->openStatus(), KeychainStatus::success);
  ASSERT_EQ(store->add(password("svc", "acct", "secret")), KeychainStatus::success);
  EXPECT_FALSE(fs::exists(keyFile));
  // reset destroys the store and closes its connection before the database is reopened under each
  // key.
  store.reset();

  EXPECT_EQ(findData(*KeychainStore::open(folder, hostKey), passwordQuery("svc", "acct")), bytes("secret"));
  std::vector<KeychainItem> found;
  EXPECT_EQ(KeychainStore::open(folder, Bytes(32, 0x22))->find(passwordQuery("svc", "acct"), found),
            KeychainStatus::decodeFailed);
  EXPECT_EQ(KeychainStore::open(folder)->find(passwordQuery("svc", "acct"), found), KeychainStatus::decodeFailed);
}

// Host keys must be exactly 32 bytes. Sizes on either side of that, including empty, make open
// report badParameter, and add then fails the same way, for file and in-memory stores alike.
TEST_F(KeychainStoreFiles, HostKeyOfTheWrongSizeIsRefused) {
  for (size_t size : {0u, 16u, 31u, 33u}) {
    auto store = KeychainStore::open(folder, Bytes(size, 1));
    EXPECT_EQ(store->openStatus(), KeychainStatus::badParameter) << size;
    EXPECT_EQ(store->add(password("s", "a", "v")), KeychainStatus::badParameter) << size;
    EXPECT_EQ(KeychainStore::inMemory(Bytes(size, 1))->openStatus(), KeychainStatus::badParameter) << size;
  }
}

TEST_F(KeychainStoreFiles, DamagedKeyFileIsReportedAndLeftAlone) {
  KeychainStore::open(folder)->add(password("svc", "acct", "secret"));
  // Overwrites the key file with 5 bytes, fewer than the key size.
  std::ofstream(keyFile, std::ios::trunc) << "short";

  // The damaged key makes the store unavailable for every call tried, and the file keeps its
  // contents. Writing a fresh key instead would leave the items sealed under the old one
  // unreadable, as the copied-database test shows.
  auto store = KeychainStore::open(folder);
  EXPECT_EQ(store->openStatus(), KeychainStatus::notAvailable);
  std::vector<KeychainItem> found;
  EXPECT_EQ(store->find(passwordQuery("svc", "acct"), found), KeychainStatus::notAvailable);
  EXPECT_EQ(store->add(password("svc", "other", "v")), KeychainStatus::notAvailable);
  EXPECT_EQ(store->remove(passwordQuery("svc", "acct")), KeychainStatus::notAvailable);
  EXPECT_EQ(fileContents(keyFile), "short");
}

// A file of 4096 filler bytes is not a SQLite database. Open reports notAvailable, and later calls
// return the same status rather than crashing.
TEST_F(KeychainStoreFiles, CorruptDatabaseIsReportedWithoutCrashing) {
  fs::create_directories(folder);
  std::ofstream(database, std::ios::binary) << std::string(4096, '\x5a');
  auto store = KeychainStore::open(folder);
  EXPECT_EQ(store->openStatus(), KeychainStatus::notAvailable);
  std::vector<KeychainIdentity> identities;
  EXPECT_EQ(store->findIdentities(labelQuery(KeychainItemClass::identity, "x"), identities),
            KeychainStatus::notAvailable);
  EXPECT_EQ(store->update(passwordQuery("s", "a"), {}, bytes("v")), KeychainStatus::notAvailable);
}

// A regular file where the folder should be makes open report notAvailable instead of throwing.
TEST_F(KeychainStoreFiles, FolderThatIsAFileIsReported) {
  fs::create_directories(folder.parent_path());
  std::ofstream(folder) << "not a folder";
  EXPECT_EQ(KeychainStore::open(folder)->openStatus(), KeychainStatus::notAvailable);
}

// The writer runs in a forked child so it can be killed with SIGKILL partway through, with no
// chance to close the database. The parent learns which adds committed through a pipe.
TEST_F(KeychainStoreFiles, CommittedItemsSurviveAProcessKilledWhileWriting) {
  KeychainStore::open(folder);  // the key file exists before the writer starts
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child adds items of about 2000 bytes without end, writing each index only after add
  // returns success. Any failure ends it with _exit(1), which the WIFSIGNALED check below catches.
  if (child == 0) {
    ::close(pipeEnds[0]);
    auto store = KeychainStore::open(folder);
    for (uint32_t i = 0;; ++i) {
      const std::string name = std::to_string(i);
      if (store->add(password("svc", name, std::string(2000, 'v') + name)) != KeychainStatus::success) ::_exit(1);
      if (::write(pipeEnds[1], &i, sizeof i) != sizeof i) ::_exit(1);  // reported only once committed
    }
  }
  ::close(pipeEnds[1]);
  std::vector<uint32_t> committed;
  uint32_t index = 0;
  // At least 200 committed indices are collected before the kill, so the kill lands while later
  // adds are running. Indices already in the pipe after the kill are drained too, since those
  // items were also committed.
  while (committed.size() < 200 && ::read(pipeEnds[0], &index, sizeof index) == sizeof index) {
    committed.push_back(index);
  }
  ::kill(child, SIGKILL);
  while (::read(pipeEnds[0], &index, sizeof index) == sizeof index) committed.push_back(index);
  ::close(pipeEnds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // waitpid reaps the child; WIFSIGNALED separates the kill from an _exit(1) after a failed add or
  // write.
  ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own";

  // After the kill, reopening must succeed. Every reported index must read back with its exact
  // value, and the store must still accept a new item.
  auto store = KeychainStore::open(folder);
  ASSERT_EQ(store->openStatus(), KeychainStatus::success);
  ASSERT_GE(committed.size(), 200u);
  for (uint32_t i : committed) {
    const std::string name = std::to_string(i);
    ASSERT_EQ(findData(*store, passwordQuery("svc", name)), bytes(std::string(2000, 'v') + name)) << i;
  }
  EXPECT_EQ(store->add(password("svc", "after", "v")), KeychainStatus::success);
}

// --- tampering ---

TEST_F(KeychainStoreFiles, TamperedItemsAreReportedNeverReturned) {
  struct Case {
    const char* name;
    const char* sql;
  };
  // Each case changes item a directly in the items table, where account is a BLOB column and so
  // compared after a CAST. The cases flip one byte of its sealed blob, cut the blob to 10 bytes,
  // move b's row onto account a, copy b's sealed blob into a, or change the stored accessibility.
  // The store must detect each change as decodeFailed and return nothing, so a row's sealed data
  // must not open under another row's account or accessibility.
  const Case cases[] = {
      {"changed data byte",
       "UPDATE items SET sealed = substr(sealed, 1, 20) || "
       "CASE WHEN substr(sealed, 21, 1) = x'00' THEN x'01' ELSE x'00' END || substr(sealed, 22) "
       "WHERE account = CAST('a' AS BLOB)"},
      {"truncated data", "UPDATE items SET sealed = substr(sealed, 1, 10) WHERE account = CAST('a' AS BLOB)"},
      {"renamed account", "DELETE FROM items WHERE account = CAST('a' AS BLOB); "
                          "UPDATE items SET account = CAST('a' AS BLOB) WHERE account = CAST('b' AS BLOB)"},
      {"data moved from another item",
       "UPDATE items SET sealed = (SELECT sealed FROM items WHERE account = CAST('b' AS BLOB)) "
       "WHERE account = CAST('a' AS BLOB)"},
      {"accessibility changed", "UPDATE items SET accessibility = 0 WHERE account = CAST('a' AS BLOB)"},
      {"out-of-range accessibility", "UPDATE items SET accessibility = 99 WHERE account = CAST('a' AS BLOB)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty folder, so an earlier case's changes cannot leak into it.
    fs::remove_all(folder);
    {
      auto store = KeychainStore::open(folder);
      ASSERT_EQ(store->add(password("svc", "a", "value-a")), KeychainStatus::success);
      ASSERT_EQ(store->add(password("svc", "b", "value-b")), KeychainStatus::success);
    }
    // The store's block has already ended, so none of its connections is open while the table is
    // changed directly.
    tamper(database, c.sql);
    auto store = KeychainStore::open(folder);
    std::vector<KeychainItem> found;
    EXPECT_EQ(store->find(passwordQuery("svc", "a"), found), KeychainStatus::decodeFailed);
    EXPECT_TRUE(found.empty());
  }
}

TEST_F(KeychainStoreFiles, TamperedKeyBreaksTheIdentity) {
  {
    auto store = KeychainStore::open(folder);
    store->add(privateKey("tag", "Quellora Certificate (QA)", "hash", "key-der"));
    store->add(certificate("Quellora Certificate (QA)", "hash", "cert-der"));
  }
  // Only a plain attribute column of the key row changes, not its sealed data. findIdentities must
  // still report decodeFailed and yield no identity.
  tamper(database, "UPDATE items SET key_size = 1024 WHERE item_class = 1");
  std::vector<KeychainIdentity> identities;
  EXPECT_EQ(KeychainStore::open(folder)->findIdentities(
                labelQuery(KeychainItemClass::identity, "Quellora Certificate (QA)"), identities),
            KeychainStatus::decodeFailed);
  EXPECT_TRUE(identities.empty());
}

// --- generic passwords ---

TEST(KeychainStore, GenericPasswordRoundTrip) {
  // An in-memory store needs no folder or key file, and opens with success without a host key.
  auto store = KeychainStore::inMemory();
  ASSERT_EQ(store->openStatus(), KeychainStatus::success);
  ASSERT_EQ(store->add(password("com.quellora.sdk", "member-id-qa", "M-1")), KeychainStatus::success);

  std::vector<KeychainItem> found;
  ASSERT_EQ(store->find(passwordQuery("com.quellora.sdk", "member-id-qa"), found), KeychainStatus::success);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].itemClass, KeychainItemClass::genericPassword);
  EXPECT_EQ(found[0].data, bytes("M-1"));
  EXPECT_EQ(found[0].attributes.service, "com.quellora.sdk");
  EXPECT_EQ(found[0].attributes.account, "member-id-qa");
  EXPECT_EQ(found[0].attributes.accessibility, KeychainAccessibility::afterFirstUnlock);

  // Update with no attribute change and new data replaces only the data.
  EXPECT_EQ(store->update(passwordQuery("com.quellora.sdk", "member-id-qa"), {}, bytes("M-2")),
            KeychainStatus::success);
  EXPECT_EQ(findData(*store, passwordQuery("com.quellora.sdk", "member-id-qa")), bytes("M-2"));

  EXPECT_EQ(store->remove(passwordQuery("com.quellora.sdk", "member-id-qa")), KeychainStatus::success);
  EXPECT_EQ(store->find(passwordQuery("com.quellora.sdk", "member-id-qa"), found), KeychainStatus::itemNotFound);
  EXPECT_EQ(found.size(), 1u) << "a failed search leaves the output alone";
}

TEST(KeychainStore, GenericPasswordIsUniquePerServiceAndAccount) {
  auto store = KeychainStore::inMemory();
  ASSERT_EQ(store->add(password("svc", "acct", "one")), KeychainStatus::success);
  // Service and account alone make a password unique. The same pair collides even with other data
  // or another accessibility, while changing either name gives a new item.
  EXPECT_EQ(store->add(password("svc", "acct", "two")), KeychainStatus::duplicateItem);
  KeychainItem otherAccessibility = password("svc", "acct", "three");
  otherAccessibility.attributes.accessibility = KeychainAccessibility::whenUnlocked;
  EXPECT_EQ(store->add(otherAccessibility), KeychainStatus::duplicateItem);
  EXPECT_EQ(store->add(password("legacy", "acct", "four")), KeychainStatus::success);
  EXPECT_EQ(store->add(password("svc", "acct2", "five")), KeychainStatus::success);

  EXPECT_EQ(findData(*store, passwordQuery("svc", "acct")), bytes("one"));
  EXPECT_EQ(findData(*store, passwordQuery("legacy", "acct")), bytes("four"));
  // Only account is set, so passwords of every service match: svc and legacy, 2 in all.
  KeychainQuery byAccount{KeychainItemClass::genericPassword, {}, KeychainMatchLimit::all};
  byAccount.match.account = "acct";
  EXPECT_EQ(findAll(*store, byAccount).size(), 2u);
}

TEST(KeychainStore, MissingItemsAreNotFound) {
  auto store = KeychainStore::inMemory();
  store->add(password("svc", "present", "v"));
  std::vector<KeychainItem> found;
  EXPECT_EQ(store->find(passwordQuery("svc", "absent"), found), KeychainStatus::itemNotFound);
  EXPECT_EQ(store->find(passwordQuery("other", "present"), found), KeychainStatus::itemNotFound);
  EXPECT_EQ(store->find(keyQuery("none"), found), KeychainStatus::itemNotFound);
  EXPECT_EQ(store->remove(passwordQuery("svc", "absent")), KeychainStatus::itemNotFound);
  EXPECT_EQ(store->update(passwordQuery("svc", "absent"), {}, bytes("x")), KeychainStatus::itemNotFound);
  std::vector<KeychainIdentity> identities;
  EXPECT_EQ(store->findIdentities(labelQuery(KeychainItemClass::identity, "none"), identities),
            KeychainStatus::itemNotFound);
  EXPECT_TRUE(found.empty());
}

TEST(KeychainStore, EmptyValueIsAnItemAndAbsentNamesAreEmpty) {
  auto store = KeychainStore::inMemory();
  // An empty value is stored and read back as empty bytes, not as a missing item.
  ASSERT_EQ(store->add(password("svc", "empty", "")), KeychainStatus::success);
  EXPECT_EQ(findData(*store, passwordQuery("svc", "empty")), Bytes{});

  // An item with no service or account matches a query for empty strings, so absent names and
  // empty names are the same. Its accessibility defaults to whenUnlocked, and a second unnamed
  // item is a duplicate.
  ASSERT_EQ(store->add(KeychainItem{KeychainItemClass::genericPassword, {}, bytes("bare")}), KeychainStatus::success);
  std::vector<KeychainItem> found;
  ASSERT_EQ(store->find(passwordQuery("", ""), found), KeychainStatus::success);
  EXPECT_EQ(found[0].data, bytes("bare"));
  EXPECT_EQ(found[0].attributes.accessibility, KeychainAccessibility::whenUnlocked);
  EXPECT_EQ(store->add(KeychainItem{KeychainItemClass::genericPassword, {}, bytes("again")}),
            KeychainStatus::duplicateItem);
}

TEST(KeychainStore, UpdateRenamesAndIsAllOrNothing) {
  auto store = KeychainStore::inMemory();
  store->add(password("svc", "a", "value-a"));
  store->add(password("svc", "b", "value-b"));
  store->add(password("svc", "c", "value-c"));

  KeychainAttributes rename;
  rename.account = "renamed";
  // Update with attributes and no data changes only the account; the value stays.
  EXPECT_EQ(store->update(passwordQuery("svc", "a"), rename), KeychainStatus::success);
  EXPECT_EQ(findData(*store, passwordQuery("svc", "renamed")), bytes("value-a"));
  std::vector<KeychainItem> found;
  EXPECT_EQ(store->find(passwordQuery("svc", "a"), found), KeychainStatus::itemNotFound);

  // Renaming onto an existing item collides.
  rename.account = "b";
  EXPECT_EQ(store->update(passwordQuery("svc", "renamed"), rename), KeychainStatus::duplicateItem);
  // The failed rename leaves the item under its current account with its value.
  EXPECT_EQ(findData(*store, passwordQuery("svc", "renamed")), bytes("value-a"));

  // Every match gets the change; the second collides, so the first is rolled back.
  KeychainQuery allOfService{KeychainItemClass::genericPassword, {}, KeychainMatchLimit::all};
  allOfService.match.service = "svc";
  rename.account = "same";
  EXPECT_EQ(store->update(allOfService, rename, bytes("x")), KeychainStatus::duplicateItem);
  // All three items are still there under their old accounts, and b keeps its data, so neither the
  // rename nor the new data "x" was written.
  EXPECT_EQ(findAll(*store, allOfService).size(), 3u);
  EXPECT_EQ(findData(*store, passwordQuery("svc", "b")), bytes("value-b"));

  KeychainAttributes move;
  move.service = "moved";
  move.accessibility = KeychainAccessibility::whenUnlockedThisDeviceOnly;
  // The service and accessibility change reaches all three matches. findAll returns them in
  // insertion order, a first and c last.
  EXPECT_EQ(store->update(allOfService, move), KeychainStatus::success);
  allOfService.match.service = "moved";
  const std::vector<KeychainItem> moved = findAll(*store, allOfService);
  ASSERT_EQ(moved.size(), 3u);
  for (const KeychainItem& item : moved) {
    EXPECT_EQ(item.attributes.accessibility, KeychainAccessibility::whenUnlockedThisDeviceOnly);
  }
  EXPECT_EQ(moved[0].data, bytes("value-a"));
  EXPECT_EQ(moved[2].data, bytes("value-c"));
}

// --- keys ---

TEST(KeychainStore, PrivateKeyFoundTheWaysTheKitAsks) {
  auto store = KeychainStore::inMemory();
  const std::string tag = "com.quellora.certificate.key.qa";
  ASSERT_EQ(store->add(privateKey(tag, "Quellora Certificate (QA)", "hash", "key-der")), KeychainStatus::success);

  // The identity loader's query: tag, type, class and accessibility.
  KeychainQuery full = keyQuery(tag);
  full.match.keyType = KeychainKeyType::rsa;
  full.match.keyClass = KeychainKeyClass::privateKey;
  full.match.accessibility = KeychainAccessibility::afterFirstUnlock;
  std::vector<KeychainItem> found;
  ASSERT_EQ(store->find(full, found), KeychainStatus::success);
  EXPECT_EQ(found[0].data, bytes("key-der"));
  // The attributes read back equal those written. The expected copy is built with empty data,
  // since data is not an attribute.
  EXPECT_EQ(found[0].attributes, privateKey(tag, "Quellora Certificate (QA)", "hash", "").attributes);

  // The presence check: tag only.
  EXPECT_EQ(store->find(keyQuery(tag), found), KeychainStatus::success);

  // Any field that is given and differs excludes the key: a public key class here, then another
  // accessibility.
  KeychainQuery publicOnly = keyQuery(tag);
  publicOnly.match.keyClass = KeychainKeyClass::publicKey;
  EXPECT_EQ(store->find(publicOnly, found), KeychainStatus::itemNotFound);
  KeychainQuery otherAccessibility = keyQuery(tag);
  otherAccessibility.match.accessibility = KeychainAccessibility::whenUnlocked;
  EXPECT_EQ(store->find(otherAccessibility, found), KeychainStatus::itemNotFound);
  // Tags match whole, not by prefix, so a shorter tag finds nothing.
  EXPECT_EQ(store->find(keyQuery("com.quellora.certificate.key"), found), KeychainStatus::itemNotFound);
}

TEST(KeychainStore, KeysAreUniqueByClassTypeSizeTagAndPublicKeyHash) {
  auto store = KeychainStore::inMemory();
  ASSERT_EQ(store->add(privateKey("tag", "label", "hash-1", "key-1")), KeychainStatus::success);
  // The same class, type, size, tag and hash with only a different label collides, so the label
  // takes no part in a key's identity.
  EXPECT_EQ(store->add(privateKey("tag", "another label", "hash-1", "key-1b")), KeychainStatus::duplicateItem);
  // Another key pair under the same tag is a different item, as on the platform.
  EXPECT_EQ(store->add(privateKey("tag", "label", "hash-2", "key-2")), KeychainStatus::success);
  KeychainItem publicHalf = privateKey("tag", "label", "hash-1", "public-1");
  publicHalf.attributes.keyClass = KeychainKeyClass::publicKey;
  // The public half shares tag and hash but differs in key class, so it is its own item.
  EXPECT_EQ(store->add(publicHalf), KeychainStatus::success);
  EXPECT_EQ(store->add(privateKey("tag.other", "label", "hash-1", "key-3")), KeychainStatus::success);

  // Three keys carry the tag "tag": two private keys of different pairs and one public half.
  // "tag.other" is a separate tag.
  EXPECT_EQ(findAll(*store, keyQuery("tag")).size(), 3u);
  EXPECT_EQ(findData(*store, keyQuery("tag")), bytes("key-1")) << "oldest first";
  // Deleting by tag removes every key with it and nothing else.
  EXPECT_EQ(store->remove(keyQuery("tag")), KeychainStatus::success);
  EXPECT_TRUE(findAll(*store, keyQuery("tag")).empty());
  EXPECT_EQ(findData(*store, keyQuery("tag.other")), bytes("key-3"));
}

TEST(KeychainStore, KeyUpdateChangesLabelAndKeepsData) {
  auto store = KeychainStore::inMemory();
  store->add(privateKey("tag", "old", "hash", "key-der"));
  KeychainAttributes relabel;
  relabel.label = bytes("new");
  // Only the label changes. The data and the tag are kept, and the key is then found by its new
  // label.
  ASSERT_EQ(store->update(keyQuery("tag"), relabel), KeychainStatus::success);
  std::vector<KeychainItem> found;
  ASSERT_EQ(store->find(labelQuery(KeychainItemClass::key, "new"), found), KeychainStatus::success);
  EXPECT_EQ(found[0].data, bytes("key-der"));
  EXPECT_EQ(found[0].attributes.applicationTag, bytes("tag"));
}

// --- certificates and identities ---

TEST(KeychainStore, CertificatesAreUniqueByTheirBytes) {
  auto store = KeychainStore::inMemory();
  ASSERT_EQ(store->add(certificate("Quellora Certificate (Development)", "h1", "der-1")), KeychainStatus::success);
  // Same bytes and a different label still collide.
  EXPECT_EQ(store->add(certificate("another label", "h1", "der-1")), KeychainStatus::duplicateItem);
  ASSERT_EQ(store->add(certificate("Quellora Certificate (Development)", "h2", "der-2")), KeychainStatus::success);

  // Both certificates match the label and come back in the order they were added. The default
  // limit of one returns the older one.
  const auto both = findAll(*store, labelQuery(KeychainItemClass::certificate, "Quellora Certificate (Development)"));
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].data, bytes("der-1"));
  EXPECT_EQ(both[1].data, bytes("der-2"));
  EXPECT_EQ(findData(*store, labelQuery(KeychainItemClass::certificate, "Quellora Certificate (Development)")),
            bytes("der-1"));

  // Changing the bytes onto another certificate's bytes collides.
  EXPECT_EQ(store->update(labelQuery(KeychainItemClass::certificate, "Quellora Certificate (Development)",
                                     KeychainMatchLimit::all),
                          {}, bytes("der-3")),
            KeychainStatus::duplicateItem);
  // Setting both matches to der-3 would give two certificates with the same bytes even though
  // their hashes differ, so that update failed as a whole. This remove, although its limit is one,
  // deletes both matches.
  EXPECT_EQ(store->remove(labelQuery(KeychainItemClass::certificate, "Quellora Certificate (Development)")),
            KeychainStatus::success);
  EXPECT_TRUE(
      findAll(*store, labelQuery(KeychainItemClass::certificate, "Quellora Certificate (Development)")).empty());
  // Once removed, the same bytes may be added again.
  EXPECT_EQ(store->add(certificate("again", "h1", "der-1")), KeychainStatus::success);
}

// An identity pairs a certificate with a private key whose applicationLabel equals the
// certificate's publicKeyHash. With only the certificate there is none.
TEST(KeychainStore, IdentityIsACertificateWithTheMatchingPrivateKey) {
  auto store = KeychainStore::inMemory();
  const std::string label = "Quellora Certificate (QA)";
  store->add(certificate(label, "hash-qa", "cert-qa"));
  std::vector<KeychainIdentity> identities;
  EXPECT_EQ(store->findIdentities(labelQuery(KeychainItemClass::identity, label), identities),
            KeychainStatus::itemNotFound)
      << "no key yet";

  KeychainItem publicHalf = privateKey("com.quellora.certificate.key.qa", label, "hash-qa", "public-qa");
  publicHalf.attributes.keyClass = KeychainKeyClass::publicKey;
  store->add(publicHalf);
  store->add(privateKey("com.quellora.certificate.key.qa", label, "other-hash", "unrelated-key"));
  // Neither a public key with the right hash nor a private key with the right label and tag but
  // another hash makes an identity.
  EXPECT_EQ(store->findIdentities(labelQuery(KeychainItemClass::identity, label), identities),
            KeychainStatus::itemNotFound)
      << "a public key or a key of another pair makes no identity";

  store->add(privateKey("com.quellora.certificate.key.qa", label, "hash-qa", "key-qa"));
  // The private key with hash-qa completes the pair, which comes back with the certificate's data
  // and the private key's data.
  ASSERT_EQ(store->findIdentities(labelQuery(KeychainItemClass::identity, label), identities),
            KeychainStatus::success);
  ASSERT_EQ(identities.size(), 1u);
  EXPECT_EQ(identities[0].certificate.itemClass, KeychainItemClass::certificate);
  EXPECT_EQ(identities[0].certificate.data, bytes("cert-qa"));
  EXPECT_EQ(identities[0].privateKey.itemClass, KeychainItemClass::key);
  EXPECT_EQ(identities[0].privateKey.data, bytes("key-qa"));
  EXPECT_EQ(identities[0].privateKey.attributes.keyClass, KeychainKeyClass::privateKey);

  EXPECT_EQ(store->findIdentities(labelQuery(KeychainItemClass::identity, "Quellora Certificate (Staging)"),
                                  identities),
            KeychainStatus::itemNotFound);

  // Removing the key dissolves the identity.
  KeychainQuery keyOfPair = keyQuery("com.quellora.certificate.key.qa");
  keyOfPair.match.applicationLabel = bytes("hash-qa");
  keyOfPair.match.keyClass = KeychainKeyClass::privateKey;
  // Tag, hash and private class together select only the paired key. The other private key under
  // the tag stays, but its hash still does not match.
  ASSERT_EQ(store->remove(keyOfPair), KeychainStatus::success);
  EXPECT_EQ(store->findIdentities(labelQuery(KeychainItemClass::identity, label), identities),
            KeychainStatus::itemNotFound);
}

// Two certificates share a label. Hash h1 has two private keys under different tags, and h2 has
// one.
TEST(KeychainStore, IdentitySearchHonoursTheLimit) {
  auto store = KeychainStore::inMemory();
  store->add(certificate("label", "h1", "cert-1"));
  store->add(certificate("label", "h2", "cert-2"));
  store->add(privateKey("t1", "label", "h1", "key-1"));
  store->add(privateKey("t1b", "label", "h1", "key-1b"));
  store->add(privateKey("t2", "label", "h2", "key-2"));

  std::vector<KeychainIdentity> identities;
  // With limit all, each certificate yields exactly one identity, paired with its first-added key:
  // key-1, not key-1b.
  ASSERT_EQ(store->findIdentities(labelQuery(KeychainItemClass::identity, "label", KeychainMatchLimit::all),
                                  identities),
            KeychainStatus::success);
  ASSERT_EQ(identities.size(), 2u);
  EXPECT_EQ(identities[0].certificate.data, bytes("cert-1"));
  EXPECT_EQ(identities[0].privateKey.data, bytes("key-1"));
  EXPECT_EQ(identities[1].certificate.data, bytes("cert-2"));
  EXPECT_EQ(identities[1].privateKey.data, bytes("key-2"));

  // With the default limit of one, only the first certificate's identity comes back.
  ASSERT_EQ(store->findIdentities(labelQuery(KeychainItemClass::identity, "label"), identities),
            KeychainStatus::success);
  ASSERT_EQ(identities.size(), 1u);
  EXPECT_EQ(identities[0].certificate.data, bytes("cert-1"));
}

// --- bad parameters ---

TEST(KeychainStore, RejectsAttributesThatDoNotBelongToTheClass) {
  auto store = KeychainStore::inMemory();
  store->add(password("svc", "acct", "v"));
  store->add(privateKey("tag", "label", "hash", "key"));

  KeychainItem passwordWithTag = password("svc", "x", "v");
  passwordWithTag.attributes.applicationTag = bytes("tag");
  KeychainItem keyWithoutType = privateKey("tag2", "l", "h", "k");
  keyWithoutType.attributes.keyType.reset();
  KeychainItem keyWithoutClass = privateKey("tag2", "l", "h", "k");
  keyWithoutClass.attributes.keyClass.reset();
  KeychainItem keyWithoutData = privateKey("tag2", "l", "h", "");
  KeychainItem keyOfNoSize = privateKey("tag2", "l", "h", "k");
  keyOfNoSize.attributes.keySizeInBits = 0;
  KeychainItem certificateWithService = certificate("l", "h", "der");
  certificateWithService.attributes.service = "svc";
  KeychainItem identity{KeychainItemClass::identity, {}, bytes("x")};
  KeychainQuery keyByAccount = keyQuery("tag");
  keyByAccount.match.account = "acct";
  KeychainQuery identityWithTag = labelQuery(KeychainItemClass::identity, "label");
  identityWithTag.match.applicationTag = bytes("tag");
  KeychainAttributes tagChange;
  tagChange.applicationTag = bytes("t");
  KeychainAttributes negativeSize;
  negativeSize.keySizeInBits = -1;

  std::vector<KeychainItem> found;
  std::vector<KeychainIdentity> identities;
  // Every call below must be refused with badParameter. The list covers attributes that belong to
  // another class, keys missing type, class, data or a size, certificates without data, and
  // identities used anywhere but findIdentities. It also covers key queries passed to
  // findIdentities, updates that change nothing or set a foreign or negative value, and a key's
  // data updated to empty.
  const std::vector<std::pair<const char*, std::function<KeychainStatus()>>> cases = {
      {"password with a tag", [&] { return store->add(passwordWithTag); }},
      {"key without type", [&] { return store->add(keyWithoutType); }},
      {"key without class", [&] { return store->add(keyWithoutClass); }},
      {"key without data", [&] { return store->add(keyWithoutData); }},
      {"key of size 0", [&] { return store->add(keyOfNoSize); }},
      {"certificate without data", [&] { return store->add(certificate("l", "h", "")); }},
      {"certificate with a service", [&] { return store->add(certificateWithService); }},
      {"adding an identity", [&] { return store->add(identity); }},
      {"key searched by account", [&] { return store->find(keyByAccount, found); }},
      {"identity through find", [&] { return store->find(labelQuery(KeychainItemClass::identity, "l"), found); }},
      {"key through findIdentities", [&] { return store->findIdentities(keyQuery("tag"), identities); }},
      {"identity searched by tag", [&] { return store->findIdentities(identityWithTag, identities); }},
      {"update without change", [&] { return store->update(passwordQuery("svc", "acct"), {}); }},
      {"update with a foreign attribute", [&] { return store->update(passwordQuery("svc", "acct"), tagChange); }},
      {"update to a negative size", [&] { return store->update(keyQuery("tag"), negativeSize); }},
      {"update a key to no data", [&] { return store->update(keyQuery("tag"), {}, Bytes{}); }},
      {"update an identity",
       [&] { return store->update(labelQuery(KeychainItemClass::identity, "label"), {}, bytes("x")); }},
      {"remove an identity", [&] { return store->remove(labelQuery(KeychainItemClass::identity, "label")); }},
      {"remove a key by account", [&] { return store->remove(keyByAccount); }},
  };
  for (const auto& [name, call] : cases) EXPECT_EQ(call(), KeychainStatus::badParameter) << name;

  // The refused calls leave the existing password and key as they were.
  EXPECT_EQ(findData(*store, passwordQuery("svc", "acct")), bytes("v"));
  EXPECT_EQ(findAll(*store, keyQuery("tag")).size(), 1u);
}

// --- hostile values ---

TEST(KeychainStore, HostileNamesAndValuesAreStoredVerbatim) {
  auto store = KeychainStore::inMemory();
  const std::string withNul("a\0b", 3);
  const std::string injection = "x'); DROP TABLE items; --";
  const std::string quotes = "it's \"quoted\" \\ %_*";
  const std::string longName(100000, 'n');
  const std::string binary("\0\xff\x01\0\x80", 5);
  // withNul, "a" and "a\0c" differ only at or after a NUL, so cutting names at the NUL would turn
  // them into duplicates. The empty name is included too.
  const std::vector<std::string> names = {withNul, "a", std::string("a\0c", 3), injection, quotes, longName, ""};

  for (const std::string& name : names) {
    // Each value is the name followed by binary bytes, so the data also carries NULs and high
    // bytes.
    ASSERT_EQ(store->add(password(name, name, name + binary)), KeychainStatus::success) << name.size();
  }
  for (const std::string& name : names) {
    EXPECT_EQ(findData(*store, passwordQuery(name, name)), bytes(name + binary)) << name.size();
  }
  KeychainQuery all{KeychainItemClass::genericPassword, {}, KeychainMatchLimit::all};
  EXPECT_EQ(findAll(*store, all).size(), names.size());

  ASSERT_EQ(store->add(privateKey(withNul, injection, binary, binary)), KeychainStatus::success);
  EXPECT_EQ(findData(*store, keyQuery(withNul)), bytes(binary));
  // A key tagged "a\0b" is not found by the tag "a", so every byte of the tag is compared.
  EXPECT_TRUE(findAll(*store, keyQuery("a")).empty());

  // Removing withNul's password leaves the item named "a" intact and lowers the count by one.
  EXPECT_EQ(store->remove(passwordQuery(withNul, withNul)), KeychainStatus::success);
  EXPECT_EQ(findData(*store, passwordQuery("a", "a")), bytes("a" + binary));
  EXPECT_EQ(findAll(*store, all).size(), names.size() - 1);
}

// --- threads ---

TEST_F(KeychainStoreFiles, SeveralThreadsAndConnectionsWriteAtOnce) {
  auto shared = KeychainStore::open(folder);
  // Even-numbered threads use the first store object and odd-numbered ones the second, so writes
  // contend both inside one connection and across connections to the same file.
  auto second = KeychainStore::open(folder);  // another connection to the same file
  ASSERT_EQ(second->openStatus(), KeychainStatus::success);
  constexpr int threads = 6;
  constexpr int itemsPerThread = 40;
  std::atomic<int> failures{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      KeychainStore& store = t % 2 == 0 ? *shared : *second;
      for (int i = 0; i < itemsPerThread; ++i) {
        const std::string account = "t" + std::to_string(t) + "-" + std::to_string(i);
        // Each thread's own items must add and read back without error.
        if (store.add(password("svc", account, account)) != KeychainStatus::success) ++failures;
        if (findData(store, passwordQuery("svc", account)) != bytes(account)) ++failures;
        // Everyone replaces one shared item, delete then add, as the kit's set does.
        store.remove(passwordQuery("svc", "shared"));
        const KeychainStatus added = store.add(password("svc", "shared", account));
        // Another thread may add the shared item between this remove and this add, so
        // duplicateItem is accepted. Any other status counts as a failure.
        if (added != KeychainStatus::success && added != KeychainStatus::duplicateItem) ++failures;
      }
    });
  }
  for (std::thread& worker : workers) worker.join();

  EXPECT_EQ(failures.load(), 0);
  KeychainQuery all{KeychainItemClass::genericPassword, {}, KeychainMatchLimit::all};
  all.match.service = "svc";
  // 6 threads times 40 items give 240 own items, plus one shared item, 241 in all.
  const auto items = findAll(*KeychainStore::open(folder), all);
  // Every thread ends with an add, so exactly one shared item is left.
  EXPECT_EQ(items.size(), static_cast<size_t>(threads * itemsPerThread + 1));
  EXPECT_EQ(std::count_if(items.begin(), items.end(),
                          [](const KeychainItem& item) { return item.attributes.account == "shared"; }),
            1);
}

// --- sealing, statuses, services ---

TEST(KeychainSealer, OpensOnlyWithTheSameKeyAndAssociatedData) {
  const KeychainSealer sealer(Bytes(32, 7));
  const Bytes plain = bytes("secret value");
  const Bytes sealed = sealer.seal(plain, bytes("context"));
  // Sealing adds 1 + 12 + 16 = 29 bytes to the plain text, so the 12 bytes of "secret value" seal
  // to 41 bytes.
  EXPECT_EQ(sealed.size(), 1 + 12 + plain.size() + 16);
  // Two seals of the same input differ.
  EXPECT_NE(sealer.seal(plain, bytes("context")), sealed) << "fresh nonce each time";
  EXPECT_EQ(sealer.open(sealed, bytes("context")), plain);
  // Empty data with empty associated data also round-trips, to empty bytes.
  EXPECT_EQ(sealer.open(sealer.seal({}, {}), {}), Bytes{});

  // Opening fails if the associated data differs by one letter, if the key differs, or if any
  // single bit of the sealed bytes is flipped.
  EXPECT_FALSE(sealer.open(sealed, bytes("contexT")));
  EXPECT_FALSE(KeychainSealer(Bytes(32, 8)).open(sealed, bytes("context")));
  for (size_t i = 0; i < sealed.size(); ++i) {
    Bytes flipped = sealed;
    flipped[i] ^= 0x01;
    EXPECT_FALSE(sealer.open(flipped, bytes("context"))) << i;
  }
  // Each prefix is shorter than the 29 bytes of a seal of empty data, so none can open.
  for (size_t size : {0u, 1u, 13u, 28u}) {
    EXPECT_FALSE(sealer.open(Bytes(sealed.begin(), sealed.begin() + static_cast<long>(size)), bytes("context")));
  }
  // The sealer throws Error for a key of the wrong size, while the store reports badParameter
  // instead.
  EXPECT_THROW(KeychainSealer(Bytes(31, 0)), Quellora::Error);
}

TEST(KeychainSealer, FingerprintIsKeyed) {
  const KeychainSealer one(Bytes(32, 1));
  // The fingerprint is the same for the same bytes under one key, and changes with either the
  // bytes or the key.
  EXPECT_EQ(one.fingerprint(bytes("der")), one.fingerprint(bytes("der")));
  EXPECT_NE(one.fingerprint(bytes("der")), one.fingerprint(bytes("des")));
  EXPECT_NE(one.fingerprint(bytes("der")), KeychainSealer(Bytes(32, 2)).fingerprint(bytes("der")));
  // Two calls to randomKey return different keys.
  EXPECT_NE(KeychainSealer::randomKey(), KeychainSealer::randomKey());
}

TEST(KeychainStatus, RawValuesAreThePlatformCodes) {
  // rawValue maps each status to its numeric code, and fromRawValue maps the code back.
  const std::pair<KeychainStatus, int32_t> table[] = {
      {KeychainStatus::success, 0},           {KeychainStatus::ioFailure, -36},
      {KeychainStatus::badParameter, -50},    {KeychainStatus::notAvailable, -25291},
      {KeychainStatus::duplicateItem, -25299}, {KeychainStatus::itemNotFound, -25300},
      {KeychainStatus::decodeFailed, -26275},
  };
  for (const auto& [status, raw] : table) {
    EXPECT_EQ(rawValue(status), raw);
    EXPECT_EQ(Quellora::fromRawValue<KeychainStatus>(int64_t{raw}), status);
  }
  // A code outside the table converts to an empty result.
  EXPECT_FALSE(Quellora::fromRawValue<KeychainStatus>(int64_t{-25308}));
}

TEST(KeychainServices, DefaultStoreLivesInTheHomeKeychainFolder) {
  // TestServices supplies the home folder used below.
  Quellora::testing::TestServices services;
  auto& current = Services::current();
  auto store = current.keychain();
  ASSERT_EQ(store->openStatus(), KeychainStatus::success);
  // keychain() gives a store whose files are under the home Keychain folder, and a second call
  // returns the same pointer.
  EXPECT_EQ(current.keychain(), store);
  ASSERT_EQ(store->add(password("svc", "acct", "v")), KeychainStatus::success);
  EXPECT_TRUE(fs::exists(services.home() / "Keychain" / KeychainStore::databaseFileName));
  EXPECT_TRUE(fs::exists(services.home() / "Keychain" / KeychainStore::deviceKeyFileName));

  auto replacement = KeychainStore::inMemory();
  current.setKeychain(replacement);
  EXPECT_EQ(current.keychain(), replacement);
  // After reset and setFiles with the same home, keychain() no longer returns the replacement but
  // a store on the same files, so the item added earlier reads back.
  current.reset();
  current.setFiles(std::make_shared<const FileLocations>(services.home()));
  EXPECT_NE(current.keychain(), replacement);
  EXPECT_EQ(findData(*current.keychain(), passwordQuery("svc", "acct")), bytes("v"));
}
