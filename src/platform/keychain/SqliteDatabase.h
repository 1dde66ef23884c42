#pragma once

#include <functional>
#include <string>

struct sqlite3;

namespace Quellora::platform {

// One SQLite connection. Failures throw SqliteError.
class SqliteDatabase {
 public:
  // Opens an existing file read-write (no symbolic links), or ":memory:".
  explicit SqliteDatabase(const std::string& path);
  ~SqliteDatabase();
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  sqlite3* handle() const { return database_; }
  // Runs fixed SQL without parameters (schema and settings).
  void execute(const char* sql);
  // Rows changed by the last statement.
  int changes() const;
  // Runs `work` in a write transaction: committed when it returns, rolled back when it throws.
  void transaction(const std::function<void()>& work);

 private:
  sqlite3* database_ = nullptr;
};

}  // namespace Quellora::platform
