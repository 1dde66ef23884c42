#pragma once

#include <optional>

#include "platform/keychain/KeychainAttributes.h"
#include "platform/keychain/KeychainItemClass.h"
#include "quellora/Bytes.h"

namespace Quellora::platform {

class SqliteStatement;

// An item as stored: attributes in the clear for matching, data sealed.
// Columns, and the parameters of statements that write or match them, come in
// this order: item class, service, account, label, accessibility, application
// tag, application label, key type, key class, key size, public-key hash,
// fingerprint, sealed data.
struct KeychainRow {
  static constexpr int columnCount = 13;
  // Parameters 1 to 11: item class and attributes; an absent attribute binds NULL.
  static constexpr int filterParameterCount = 11;

  KeychainItemClass itemClass = KeychainItemClass::genericPassword;
  KeychainAttributes attributes;
  std::optional<Bytes> fingerprint;  // certificates: keyed hash of the DER, for uniqueness
  Bytes sealed;

  // Binds the item class and attributes from parameter 1 on.
  static void bindFilter(SqliteStatement& statement, KeychainItemClass itemClass, const KeychainAttributes& attributes);
  // Binds all columns from parameter 1 on.
  void bind(SqliteStatement& statement) const;
  // Reads the columns starting at `firstColumn`; absent when a stored value is out of range.
  static std::optional<KeychainRow> read(const SqliteStatement& statement, int firstColumn);

  // What the sealed data is bound to: the item class, every attribute and the fingerprint.
  Bytes associatedData() const;
};

}  // namespace Quellora::platform
