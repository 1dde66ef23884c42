#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/keychain/KeychainAccessibility.h"
#include "quellora/Bytes.h"
#include "quellora/Error.h"

namespace Quellora {

// Small persistent values as generic-password items of one keychain service:
// the account is the caller's key, the data the value's bytes.
class KeychainHelper {
 public:
  static constexpr std::string_view defaultService = "com.quellora.sdk";
  // The second fixed service: client certificates, member ids, older push tokens.
  static constexpr std::string_view legacyService = "com.quellora.keychain";

  // A failed keychain call with the store's status code.
  class KeychainError : public Error {
   public:
    enum class Kind { unableToStore, unableToRead, unableToDelete };
    KeychainError(Kind kind, int32_t status);
    Kind kind() const { return kind_; }
    int32_t status() const { return status_; }

   private:
    Kind kind_;
    int32_t status_;
  };

  explicit KeychainHelper(std::string service = std::string(defaultService),
                          platform::KeychainAccessibility accessibility = platform::KeychainAccessibility::afterFirstUnlock);

  // The instance for "com.quellora.sdk".
  static KeychainHelper& standard();

  // Updates the item, or adds it when there is none; a failed write leaves the
  // old item in place. Throws unableToStore.
  void set(const Bytes& data, const std::string& key) const;
  void set(const std::string& value, const std::string& key) const;
  // Absent when there is no item; throws unableToRead on other failures.
  std::optional<Bytes> getData(const std::string& key) const;
  // Absent also when the bytes are not UTF-8.
  std::optional<std::string> getString(const std::string& key) const;
  // Succeeds when the item is gone or never was; throws unableToDelete.
  void remove(const std::string& key) const;

  // The subscript: failures read as absent and writes fail silently; absent removes.
  std::optional<std::string> value(const std::string& key) const;
  void setValue(const std::string& key, const std::optional<std::string>& value) const;

  // Push tokens per environment ("fcm_token_" + lower-cased environment). These
  // print their outcome and never fail.
  void saveFCMToken(const std::string& token, const std::string& environment) const;
  // Looks in this service, then under the older keys, then in the legacy service;
  // a token found elsewhere is copied to the environment-scoped key.
  std::optional<std::string> getFCMToken(const std::string& environment) const;
  void removeFCMToken(const std::string& environment) const;
  void clearAllFCMTokens() const;

  const std::string& service() const { return service_; }

 private:
  std::string service_;
  platform::KeychainAccessibility defaultAccessibility_;
};

// Binds one string to one key of a service, for screens: it starts from the stored
// value (or the default) and every assignment is stored.
class NativeKeychainStorage {
 public:
  NativeKeychainStorage(const std::string& defaultValue, std::string key, std::string service);
  const std::string& wrappedValue() const { return value_; }
  void setWrappedValue(std::string value);

 private:
  KeychainHelper keychainHelper_;
  std::string key_;
  std::string value_;
};

}  // namespace Quellora
