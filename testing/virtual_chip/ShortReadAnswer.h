#pragma once

namespace Quellora::testing {

// How the chip answers a READ BINARY that asks for more than is left of the file.
enum class ShortReadAnswer {
  dataWithSuccess,        // the rest, 90 00
  dataWithEndOfFile,      // the rest, 62 82
  wrongLengthWithExact,   // no data, 6C xx with the bytes left
};

}  // namespace Quellora::testing
