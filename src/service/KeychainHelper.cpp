/*
 * Stores small values in the platform keychain as generic-password items looked up by (service,
 * key). Writes update in place, then add, and handle unreadable items and concurrent adds. Reads
 * treat a missing item as absent, and removal treats a missing item as success. Every other
 * failure throws KeychainError with the store's status. value and setValue swallow those errors.
 * The push-token helpers keep one key per environment, search older keys and the legacy service,
 * copy a token found there to the scoped key, and print each outcome. NativeKeychainStorage keeps
 * a string in memory and writes every change through.
 */
#include "service/KeychainHelper.h"

#include <array>
#include <vector>

#include "platform/Services.h"
#include "platform/foundation/AsciiCase.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/StringFormatter.h"
#include "platform/keychain/KeychainStore.h"
#include "sdk/Utf8.h"

namespace Quellora {

namespace {
using platform::KeychainItem;
using platform::KeychainItemClass;
using platform::KeychainQuery;
using platform::KeychainStatus;

// The prefix put in front of every console line this file prints.
constexpr std::string_view kPrefix = "\U0001F511 [KeychainHelper] ";

// Used to build the error text, e.g. unableToStore with status 7 gives "unableToStore(7)".
std::string caseName(KeychainHelper::KeychainError::Kind kind) {
  switch (kind) {
    case KeychainHelper::KeychainError::Kind::unableToStore: return "unableToStore";
    case KeychainHelper::KeychainError::Kind::unableToRead: return "unableToRead";
    case KeychainHelper::KeychainError::Kind::unableToDelete: return "unableToDelete";
  }
  // Reached only for a value outside the three enumerators.
  return "";
}

void say(const std::string& line) { platform::print(std::string(kPrefix) + line); }

// Lower-cases the environment, so "Production" and "production" share "fcm_token_production".
std::string scopedTokenKey(const std::string& environment) { return "fcm_token_" + platform::asciiLowercased(environment); }

// Matches one generic password by service and account. This query is shared by update, find and
// remove, so they all address the same item.
KeychainQuery itemQuery(const std::string& service, const std::string& key) {
  KeychainQuery query;
  query.itemClass = KeychainItemClass::genericPassword;
  query.match.service = service;
  query.match.account = key;
  return query;
}

// Cut in characters, never inside one.
std::string tokenPreview(const std::string& token) { return std::string(platform::leadingCodePoints(token, 20)); }
}  // namespace

// Keeps the kind and raw status alongside the text, so callers can branch without parsing what().
KeychainHelper::KeychainError::KeychainError(Kind kind, int32_t status)
    : Error(caseName(kind) + "(" + std::to_string(status) + ")"), kind_(kind), status_(status) {}

KeychainHelper::KeychainHelper(std::string service, platform::KeychainAccessibility accessibility)
    : service_(std::move(service)), defaultAccessibility_(accessibility) {}

// Allocated once and never deleted, so it stays usable during static destruction. It uses the
// default service and afterFirstUnlock.
KeychainHelper& KeychainHelper::standard() {
  static KeychainHelper* helper = new KeychainHelper();  // lives to the end of the process
  return *helper;
}

void KeychainHelper::set(const Bytes& data, const std::string& key) const {
  // One store handle serves every call below, so all of them go to the same keychain.
  auto& keychain = *platform::Services::current().keychain();
  platform::KeychainAttributes changes;
  // The accessibility is applied on update as well, so an existing item takes this helper's
  // setting when it is overwritten.
  changes.accessibility = defaultAccessibility_;
  // Updating in place keeps the old item when the write fails.
  KeychainStatus status = keychain.update(itemQuery(service_, key), changes, data);
  // An item that no longer opens holds nothing worth keeping.
  const bool unreadable = status == KeychainStatus::decodeFailed;
  // The remove status replaces the update status: success leads to a fresh add below, and any
  // other failure falls through to the throw.
  if (unreadable) status = keychain.remove(itemQuery(service_, key));
  // Adds when no item existed, or when the unreadable item was just deleted. A remove that itself
  // finds no item also lands here through itemNotFound.
  if (status == KeychainStatus::itemNotFound || (unreadable && status == KeychainStatus::success)) {
    KeychainItem item;
    item.itemClass = KeychainItemClass::genericPassword;
    item.attributes.service = service_;
    item.attributes.account = key;
    item.attributes.accessibility = defaultAccessibility_;
    item.data = data;
    // The new item uses the same service and account as the query, so later find, update and
    // remove calls see it.
    status = keychain.add(item);
    // Added by another writer in between: update that one.
    if (status == KeychainStatus::duplicateItem) status = keychain.update(itemQuery(service_, key), changes, data);
  }
  // Only the status of the last call decides, so a duplicate that was then updated successfully
  // counts as stored.
  if (status != KeychainStatus::success) throw KeychainError(KeychainError::Kind::unableToStore, rawValue(status));
}

// Stores the string's raw bytes, with no terminator and no re-encoding.
void KeychainHelper::set(const std::string& value, const std::string& key) const {
  set(Bytes(value.begin(), value.end()), key);
}

// Finds the items matching the query, takes the first one's data, and maps the store's statuses to
// absent or a thrown error.
std::optional<Bytes> KeychainHelper::getData(const std::string& key) const {
  std::vector<KeychainItem> found;
  const KeychainStatus status = platform::Services::current().keychain()->find(itemQuery(service_, key), found);
  // A missing item is an ordinary absence, not an error.
  if (status == KeychainStatus::itemNotFound) return std::nullopt;
  if (status != KeychainStatus::success) throw KeychainError(KeychainError::Kind::unableToRead, rawValue(status));
  // A success with no items is also treated as absent.
  if (found.empty()) return std::nullopt;
  return found.front().data;
}

// Read errors from getData propagate. Only a missing item, or bytes that fail the UTF-8
// conversion, give absent.
std::optional<std::string> KeychainHelper::getString(const std::string& key) const {
  auto data = getData(key);
  if (!data) return std::nullopt;
  return Utf8::text(*data);
}

// Deleting an item that does not exist counts as success, so remove can be repeated safely.
void KeychainHelper::remove(const std::string& key) const {
  const KeychainStatus status = platform::Services::current().keychain()->remove(itemQuery(service_, key));
  // Any status other than these two throws.
  if (status != KeychainStatus::success && status != KeychainStatus::itemNotFound) {
    throw KeychainError(KeychainError::Kind::unableToDelete, rawValue(status));
  }
}

// Only KeychainError is caught; any other exception still reaches the caller.
std::optional<std::string> KeychainHelper::value(const std::string& key) const {
  try {
    return getString(key);
  } catch (const KeychainError&) {
    return std::nullopt;
  }
}

// A value stores it and nullopt removes the key. A KeychainError from either path is dropped, so
// the caller cannot tell whether the write happened.
void KeychainHelper::setValue(const std::string& key, const std::optional<std::string>& newValue) const {
  try {
    if (newValue) {
      set(*newValue, key);
    } else {
      remove(key);
    }
  } catch (const KeychainError&) {
    // The subscript drops failures.
  }
}

// Writes the token under the environment's scoped key and prints the outcome. A KeychainError is
// printed and not rethrown.
void KeychainHelper::saveFCMToken(const std::string& token, const std::string& environment) const {
  say("Saving FCM token for environment: " + environment);
  try {
    set(token, scopedTokenKey(environment));
    say("\u2705 FCM token saved successfully");
  } catch (const KeychainError& error) {
    say("\u274C Failed to save FCM token: " + std::string(error.what()));
  }
}

// Looks up the push token in six places in a fixed order and migrates the first one found to the
// scoped key.
std::optional<std::string> KeychainHelper::getFCMToken(const std::string& environment) const {
  const std::string scopedKey = scopedTokenKey(environment);
  // A temporary helper over the legacy service with the default accessibility; it is used only for
  // reads.
  const KeychainHelper legacy{std::string(legacyService)};
  struct Place {
    const KeychainHelper& store;
    std::string key;
    const char* found;
  };
  // The order is the search priority: this service's scoped key, its snake and camel older keys,
  // then the same three keys in the legacy service.
  const std::array<Place, 6> places{{
      {*this, scopedKey, "\u2705 Found environment-scoped FCM token: "},
      {*this, "fcm_token", "\u2705 Found legacy FCM token (non-scoped snake): "},
      {*this, "fcmToken", "\u2705 Found legacy FCM token (non-scoped camel): "},
      {legacy, scopedKey, "\u2705 Found environment-scoped FCM token in legacy service: "},
      {legacy, "fcm_token", "\u2705 Found legacy FCM token in legacy service (snake): "},
      {legacy, "fcmToken", "\u2705 Found legacy FCM token in legacy service (camel): "},
  }};
  say("Looking for FCM token for environment: " + environment);
  try {
    // The first place holding a token ends the search, so lower places are never read once a
    // higher one matches.
    for (size_t i = 0; i < places.size(); ++i) {
      auto token = places[i].store.getString(places[i].key);
      if (!token) continue;
      // A hit on the scoped key itself needs no copy and returns at once.
      if (i == 0) {
        say(places[i].found + tokenPreview(*token) + "...");
        return token;
      }
      // The token is copied into this helper's scoped key, so the next call finds it at index 0.
      // The old item is not removed.
      say(places[i].found + tokenPreview(*token) + "... \u2014 migrating");
      set(*token, scopedKey);
      return token;
    }
  } catch (const KeychainError& error) {
    say("\u274C Error retrieving FCM token: " + std::string(error.what()));
    return std::nullopt;
  }
  say("\u26A0\uFE0F No FCM token found (env-scoped or legacy)");
  return std::nullopt;
}

// Removes only the scoped key; the older keys and the legacy service are left as they are.
void KeychainHelper::removeFCMToken(const std::string& environment) const {
  say("Removing FCM token for environment: " + environment);
  try {
    remove(scopedTokenKey(environment));
    say("\u2705 FCM token removed successfully");
  } catch (const KeychainError& error) {
    say("\u274C Failed to remove FCM token: " + std::string(error.what()));
  }
}

// Removes the scoped key for five fixed environment names, each already lower-case as
// scopedTokenKey would make it. Keys of any other environment stay.
void KeychainHelper::clearAllFCMTokens() const {
  say("Clearing all FCM tokens");
  // Each removal has its own try, so one failure does not stop the rest. The final success line
  // prints even when some removals failed.
  for (const char* name : {"sandbox", "uat", "staging", "production", "development"}) {
    try {
      remove(std::string("fcm_token_") + name);
    } catch (const KeychainError&) {
      // Each removal stands alone.
    }
  }
  say("\u2705 All FCM tokens cleared");
}

// Reads the stored value once, at construction. A missing item or a read failure gives
// defaultValue, which is kept in memory but not written.
NativeKeychainStorage::NativeKeychainStorage(const std::string& defaultValue, std::string key, std::string service)
    : keychainHelper_(std::move(service)), key_(std::move(key)) {
  value_ = keychainHelper_.value(key_).value_or(defaultValue);
}

// Memory is updated before the write, and setValue drops failures, so wrappedValue can differ from
// the stored item after a failed write.
void NativeKeychainStorage::setWrappedValue(std::string value) {
  value_ = std::move(value);
  keychainHelper_.setValue(key_, value_);
}

}  // namespace Quellora
