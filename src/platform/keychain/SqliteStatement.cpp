/*
 * Wraps one prepared statement. Values are bound by 1-based index, step advances row by row, and
 * blob and integer read 0-based columns of the current row. Absent values map to SQL NULL in both
 * directions, and each failing call throws a SqliteError carrying the connection's message.
 */
#include "platform/keychain/SqliteStatement.h"

#include <sqlite3.h>

#include "platform/keychain/SqliteError.h"

namespace Quellora::platform {

SqliteStatement::SqliteStatement(sqlite3* database, const char* sql) : database_(database) {
  check(sqlite3_prepare_v2(database_, sql, -1, &statement_, nullptr));
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

void SqliteStatement::check(int result) const {
  if (result != SQLITE_OK) throw SqliteError(result, sqlite3_errmsg(database_));
}

void SqliteStatement::bindBytes(int index, const void* data, size_t size) {
  static const char empty = 0;  // a null pointer would bind NULL instead of an empty blob
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's buffer may go away after
  // binding.
  check(sqlite3_bind_blob64(statement_, index, size == 0 ? &empty : data, size, SQLITE_TRANSIENT));
}

void SqliteStatement::bind(int index, const std::optional<Bytes>& value) {
  if (!value) return check(sqlite3_bind_null(statement_, index));
  bindBytes(index, value->data(), value->size());
}

void SqliteStatement::bind(int index, const std::optional<std::string>& value) {
  if (!value) return check(sqlite3_bind_null(statement_, index));
  // A string binds as a blob, so text values are stored and compared as raw bytes.
  bindBytes(index, value->data(), value->size());
}

void SqliteStatement::bind(int index, std::optional<int64_t> value) {
  check(value ? sqlite3_bind_int64(statement_, index, *value) : sqlite3_bind_null(statement_, index));
}

bool SqliteStatement::step() {
  const int result = sqlite3_step(statement_);
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  // The extended code is read from the connection so that SqliteError::primaryCode can recognise
  // constraint failures.
  throw SqliteError(sqlite3_extended_errcode(database_), sqlite3_errmsg(database_));
}

std::optional<Bytes> SqliteStatement::blob(int column) const {
  if (sqlite3_column_type(statement_, column) == SQLITE_NULL) return std::nullopt;
  const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(statement_, column));
  const int size = sqlite3_column_bytes(statement_, column);
  // SQLite gives a null pointer for a zero-length blob, so that case yields empty Bytes; only a
  // NULL column yields nullopt.
  return data == nullptr ? Bytes{} : Bytes(data, data + size);
}

std::optional<int64_t> SqliteStatement::integer(int column) const {
  // Any column not stored as an integer, including NULL, reads as absent instead of being
  // converted.
  if (sqlite3_column_type(statement_, column) != SQLITE_INTEGER) return std::nullopt;
  return sqlite3_column_int64(statement_, column);
}

}  // namespace Quellora::platform
