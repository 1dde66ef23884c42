#pragma once

#include <array>
#include <string>
#include <string_view>

#include "chip/base/ZUDIvevaravIrarazError.h"

namespace Quellora {

// The row of a table of protocol identifiers (rows with an `oid` member)
// whose identifier is exactly `oid`; null when none is.
template <class Row, size_t N>
const Row* findOidRow(const std::array<Row, N>& rows, std::string_view oid) {
  for (const Row& row : rows) {
    if (row.oid == oid) return &row;
  }
  return nullptr;
}

// The same; raises InvalidDataPassed with `failure` when no row matches.
template <class Row, size_t N>
const Row& lookupOidRow(const std::array<Row, N>& rows, std::string_view oid, const char* failure) {
  const Row* row = findOidRow(rows, oid);
  if (!row) throw ZUDIvevaravIrarazError::InvalidDataPassed(failure);
  return *row;
}

}  // namespace Quellora
