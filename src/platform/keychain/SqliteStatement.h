#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "quellora/Bytes.h"

struct sqlite3;
struct sqlite3_stmt;

namespace Quellora::platform {

// A prepared statement with bound values. Failures throw SqliteError.
// Parameter and column indexes follow SQLite: parameters from 1, columns from 0.
class SqliteStatement {
 public:
  SqliteStatement(sqlite3* database, const char* sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  // An absent value binds NULL.
  void bind(int index, const std::optional<Bytes>& value);
  void bind(int index, const std::optional<std::string>& value);
  void bind(int index, std::optional<int64_t> value);

  // True when a row is ready, false when the statement is done.
  bool step();

  std::optional<Bytes> blob(int column) const;
  std::optional<int64_t> integer(int column) const;

 private:
  void bindBytes(int index, const void* data, size_t size);
  void check(int result) const;

  sqlite3* database_;
  sqlite3_stmt* statement_ = nullptr;
};

}  // namespace Quellora::platform
