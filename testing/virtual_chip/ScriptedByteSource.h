#pragma once

#include <deque>

#include "testing/virtual_chip/SystemByteSource.h"

namespace Quellora::testing {

// Hands out scripted byte strings in order, so a test can replay a worked example;
// each draw must ask for exactly the length of the next scripted string.
// Once the script is used up, draws are random.
class ScriptedByteSource : public ByteSource {
 public:
  explicit ScriptedByteSource(std::deque<Bytes> script = {}) : script_(std::move(script)) {}

  void push(Bytes bytes) { script_.push_back(std::move(bytes)); }
  size_t remaining() const { return script_.size(); }
  Bytes take(size_t count) override;

 private:
  std::deque<Bytes> script_;
  SystemByteSource fallback_;
};

}  // namespace Quellora::testing
