#pragma once

#include <filesystem>

namespace QuelloraHost {

// With the kit configured for a running service: hosts the screens no flow run
// reaches, each into its own folder of OUT with its frames and index.html, and
// writes OUT/index.html leading to them: the logo splash, the Okta id entry, the
// verification details, the three decision result screens and the pushed
// authentication request (approved after a scripted biometric success).
int runMoreScreensDemo(const std::filesystem::path& out);

}  // namespace QuelloraHost
