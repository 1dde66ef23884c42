#pragma once

namespace Quellora {

// Outcome of one access-control or authentication protocol.
enum class PassportAuthenticationStatus { notDone, success, failed };

}  // namespace Quellora
