#pragma once

#include <string>

#include "quellora/Error.h"

namespace Quellora::platform {

// A failed SQLite call, with its result code.
class SqliteError : public Error {
 public:
  SqliteError(int code, const std::string& message) : Error(message), code_(code) {}
  int code() const { return code_; }
  // The result code without its extended part (SQLITE_CONSTRAINT for every constraint failure).
  int primaryCode() const { return code_ & 0xff; }

 private:
  int code_;
};

}  // namespace Quellora::platform
