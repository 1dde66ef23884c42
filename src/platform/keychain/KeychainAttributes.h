#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/keychain/KeychainAccessibility.h"
#include "platform/keychain/KeychainKeyClass.h"
#include "platform/keychain/KeychainKeyType.h"
#include "quellora/Bytes.h"

namespace Quellora::platform {

// Attributes of a keychain item. In a query an absent attribute matches any
// value; in an update only the present ones change. Which attributes belong to
// which item class:
//   generic password: service, account, label, accessibility
//   key:              label, accessibility, applicationTag, applicationLabel, keyType, keyClass, keySizeInBits
//   certificate:      label, accessibility, publicKeyHash
//   identity (search only): the certificate's label, accessibility, publicKeyHash
// Strings and byte strings are compared byte for byte and may hold any bytes.
struct KeychainAttributes {
  std::optional<std::string> service;
  std::optional<std::string> account;
  std::optional<Bytes> label;
  std::optional<KeychainAccessibility> accessibility;
  std::optional<Bytes> applicationTag;
  // Hash of the key's public half, given by the caller; pairs a private key with its certificate.
  std::optional<Bytes> applicationLabel;
  std::optional<KeychainKeyType> keyType;
  std::optional<KeychainKeyClass> keyClass;
  std::optional<int32_t> keySizeInBits;
  // Hash of the certificate's public key, computed the same way as a key's applicationLabel.
  std::optional<Bytes> publicKeyHash;

  bool operator==(const KeychainAttributes&) const = default;
};

}  // namespace Quellora::platform
