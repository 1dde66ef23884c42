/*
 * Converts between a KeychainRow and the 13 columns or parameters of the keychain's SQLite
 * statements, and builds the bytes the sealed data is bound to. Enumerations travel as integers
 * and strings as blobs. Reading checks each stored enumeration against its last enumerator and the
 * key size against int32 range, and returns nothing rather than a row holding values outside its
 * types. associatedData encodes the item class, every attribute and the fingerprint in a fixed
 * order, each field tagged present or absent, so changing any of them changes the bytes.
 */
#include "platform/keychain/KeychainRow.h"

#include <string_view>

#include "platform/keychain/SqliteStatement.h"

namespace Quellora::platform {

namespace {
template <class E>
std::optional<int64_t> code(std::optional<E> value) {
  if (!value) return std::nullopt;
  return static_cast<int64_t>(*value);
}

// An enumeration stored as its number; out-of-range numbers make the row unreadable.
template <class E>
bool decode(std::optional<int64_t> stored, E last, std::optional<E>& out) {
  if (!stored) return true;
  // Accepts 0 through last: for KeychainKeyType that is 0 or 1, so a stored 2 makes the row
  // unreadable; NULL leaves out absent.
  if (*stored < 0 || *stored > static_cast<int64_t>(last)) return false;
  out = static_cast<E>(*stored);
  return true;
}

std::optional<std::string> text(std::optional<Bytes> bytes) {
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

void appendNumber(Bytes& out, uint64_t value) {
  // Always 8 bytes, least significant first: 300 becomes 2C 01 00 00 00 00 00 00.
  for (int shift = 0; shift < 64; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

template <class Range>
void appendField(Bytes& out, const std::optional<Range>& value) {
  // A presence byte, then an 8-byte length and the bytes, so absent (0) differs from empty (1
  // followed by eight zero bytes).
  out.push_back(value ? 1 : 0);
  if (!value) return;
  appendNumber(out, value->size());
  out.insert(out.end(), value->begin(), value->end());
}

void appendField(Bytes& out, std::optional<int64_t> value) {
  out.push_back(value ? 1 : 0);
  // Integers are written as their 64-bit two's-complement bits, with no length prefix.
  if (value) appendNumber(out, static_cast<uint64_t>(*value));
}
}  // namespace

void KeychainRow::bindFilter(SqliteStatement& statement, KeychainItemClass itemClass,
                             const KeychainAttributes& attributes) {
  // Parameter numbers follow the column order: ?1 to ?11 in the filter, insert and update SQL.
  statement.bind(1, static_cast<int64_t>(itemClass));
  statement.bind(2, attributes.service);
  statement.bind(3, attributes.account);
  statement.bind(4, attributes.label);
  statement.bind(5, code(attributes.accessibility));
  statement.bind(6, attributes.applicationTag);
  statement.bind(7, attributes.applicationLabel);
  statement.bind(8, code(attributes.keyType));
  statement.bind(9, code(attributes.keyClass));
  // Widened to int64_t so the key size binds as an integer like the enumerations.
  statement.bind(10, attributes.keySizeInBits ? std::optional<int64_t>(*attributes.keySizeInBits) : std::nullopt);
  statement.bind(11, attributes.publicKeyHash);
}

void KeychainRow::bind(SqliteStatement& statement) const {
  bindFilter(statement, itemClass, attributes);
  statement.bind(12, fingerprint);
  // Bound like the other blobs; the sealed column is never NULL.
  statement.bind(13, std::optional<Bytes>(sealed));
}

std::optional<KeychainRow> KeychainRow::read(const SqliteStatement& statement, int firstColumn) {
  // Offsets follow the column order; an identity query reads a second row starting columnCount
  // columns later.
  auto column = [firstColumn](int offset) { return firstColumn + offset; };
  KeychainRow row;
  std::optional<KeychainItemClass> itemClass;
  KeychainAttributes& a = row.attributes;
  const std::optional<int64_t> keySize = statement.integer(column(9));
  const std::optional<Bytes> sealed = statement.blob(column(12));
  // The item class must be present and no higher than certificate, since identity is never stored;
  // a NULL enumeration column stays absent, and a stored key size must be 1 to INT32_MAX.
  const bool valid = decode(statement.integer(column(0)), KeychainItemClass::certificate, itemClass) && itemClass &&
                     decode(statement.integer(column(4)), KeychainAccessibility::whenPasscodeSetThisDeviceOnly,
                            a.accessibility) &&
                     decode(statement.integer(column(7)), KeychainKeyType::ecSecPrimeRandom, a.keyType) &&
                     decode(statement.integer(column(8)), KeychainKeyClass::symmetric, a.keyClass) &&
                     (!keySize || (*keySize > 0 && *keySize <= INT32_MAX)) && sealed;
  if (!valid) return std::nullopt;
  row.itemClass = *itemClass;
  // Service and account are stored as blobs and copied back byte for byte into strings.
  a.service = text(statement.blob(column(1)));
  a.account = text(statement.blob(column(2)));
  a.label = statement.blob(column(3));
  a.applicationTag = statement.blob(column(5));
  a.applicationLabel = statement.blob(column(6));
  if (keySize) a.keySizeInBits = static_cast<int32_t>(*keySize);
  a.publicKeyHash = statement.blob(column(10));
  row.fingerprint = statement.blob(column(11));
  row.sealed = *sealed;
  return row;
}

Bytes KeychainRow::associatedData() const {
  // A fixed context string comes first, then the fields in column order without the sealed data.
  constexpr std::string_view context = "quellora keychain item v1";
  Bytes out(context.begin(), context.end());
  appendField(out, std::optional<int64_t>(static_cast<int64_t>(itemClass)));
  appendField(out, attributes.service);
  appendField(out, attributes.account);
  appendField(out, attributes.label);
  appendField(out, code(attributes.accessibility));
  appendField(out, attributes.applicationTag);
  appendField(out, attributes.applicationLabel);
  appendField(out, code(attributes.keyType));
  appendField(out, code(attributes.keyClass));
  appendField(out, attributes.keySizeInBits ? std::optional<int64_t>(*attributes.keySizeInBits) : std::nullopt);
  appendField(out, attributes.publicKeyHash);
  // The fingerprint is included, so a certificate's data cannot be paired with another
  // certificate's fingerprint.
  appendField(out, fingerprint);
  return out;
}

}  // namespace Quellora::platform
