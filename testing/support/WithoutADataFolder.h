#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

namespace Quellora::testing {

// What `say` returned in a child process that has no folder for the kit's data:
// HOME, QUELLORA_HOME and XDG_DATA_HOME unset, in a user namespace that maps it to
// `user`, an id the password database does not know. None when the system gives no
// user namespace.
struct SaidWithoutADataFolder {
  uid_t user = 0;
  std::string said;
};
std::optional<SaidWithoutADataFolder> sayWithoutADataFolder(const std::function<std::string()>& say);

}  // namespace Quellora::testing
