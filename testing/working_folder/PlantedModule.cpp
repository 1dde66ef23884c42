// A module that, once loaded, leaves the file "planted-module-loaded" in the working folder.
#include <fstream>

namespace {
[[gnu::constructor]] void markLoading() { std::ofstream("planted-module-loaded") << "loaded\n"; }
}  // namespace
