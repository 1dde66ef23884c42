#pragma once

#include <filesystem>

#include "platform/foundation/FileLocations.h"
#include "quellora/Bytes.h"

namespace Quellora::platform {

// Creates the database file when missing and sets it, and the journal files
// beside it, to mode 0600. Throws std::filesystem::filesystem_error.
void preparePrivateDatabaseFile(const std::filesystem::path& file);

// Reads the device key file, making it (mode 0600) with a new random key when it
// does not exist. A file of the wrong size is left alone and throws Quellora::Error;
// other failures throw std::filesystem::filesystem_error. A new key is synced, and so is the folder once it
// is in place there, through `sync`.
Bytes loadOrCreateDeviceKey(const std::filesystem::path& file, SyncFunction sync = ::fsync);

}  // namespace Quellora::platform
