#pragma once

namespace Quellora {

// The public verification screen.
class QuelloraVerificationView {
 public:
  enum class QuelloraEnvironment { development, staging, production, sandbox, qa };
};

}  // namespace Quellora
