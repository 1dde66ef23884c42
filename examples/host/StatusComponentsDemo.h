#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace QuelloraHost {

// One picture of the gallery: `prepare` sets the defaults the view reads, then the view is drawn.
struct GalleryEntry {
  std::string name;
  std::string caption;
  std::function<void()> prepare;
  Quellora::platform::ui::View view;
};

// The developer panel (with demo values), the version label in its four forms and
// the progress indicators at 0, 0.29, 0.5 and 1. Installs in-memory user defaults
// and a keychain under `home` holding the demo values.
std::vector<GalleryEntry> statusComponentEntries(const std::filesystem::path& home);

}  // namespace QuelloraHost
