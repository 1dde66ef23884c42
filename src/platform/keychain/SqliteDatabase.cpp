/*
 * Wraps one SQLite connection. The constructor opens it with extended result codes and a busy
 * timeout. execute runs fixed SQL, and transaction brackets a callback between BEGIN IMMEDIATE and
 * either COMMIT or ROLLBACK. Every failure is thrown as a SqliteError carrying SQLite's result
 * code.
 */
#include "platform/keychain/SqliteDatabase.h"

#include <sqlite3.h>

#include "platform/keychain/SqliteError.h"

namespace Quellora::platform {

namespace {
constexpr int busyTimeoutMilliseconds = 5000;
}

SqliteDatabase::SqliteDatabase(const std::string& path) {
  // Only ":memory:" gets SQLITE_OPEN_CREATE, so a missing file path fails rather than creating a
  // database. FULLMUTEX serializes use of the handle across threads.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_NOFOLLOW |
                    (path == ":memory:" ? SQLITE_OPEN_CREATE : 0);
  const int result = sqlite3_open_v2(path.c_str(), &database_, flags, nullptr);
  if (result != SQLITE_OK) {
    // sqlite3_open_v2 can leave a handle even on failure, so its message is read before the handle
    // is closed.
    const std::string message = database_ ? sqlite3_errmsg(database_) : sqlite3_errstr(result);
    sqlite3_close(database_);
    throw SqliteError(result, message);
  }
  sqlite3_extended_result_codes(database_, 1);
  sqlite3_busy_timeout(database_, busyTimeoutMilliseconds);
}

SqliteDatabase::~SqliteDatabase() { sqlite3_close(database_); }

void SqliteDatabase::execute(const char* sql) {
  char* error = nullptr;
  const int result = sqlite3_exec(database_, sql, nullptr, nullptr, &error);
  if (result != SQLITE_OK) {
    const std::string message = error ? error : sqlite3_errstr(result);
    sqlite3_free(error);
    throw SqliteError(result, message);
  }
}

int SqliteDatabase::changes() const { return sqlite3_changes(database_); }

void SqliteDatabase::transaction(const std::function<void()>& work) {
  // IMMEDIATE takes the write lock up front, so a competing writer waits here rather than partway
  // through `work`.
  execute("BEGIN IMMEDIATE");
  try {
    work();
    execute("COMMIT");
  } catch (...) {
    sqlite3_exec(database_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

}  // namespace Quellora::platform
