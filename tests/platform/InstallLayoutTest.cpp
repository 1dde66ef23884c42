/*
 * Checks how InstallLayout maps the path of a loaded library to its resource folder, and that a
 * kit linked into the test program reports the program's own file. Each case builds a layout from
 * a library folder (relative to the install prefix) and a resource folder. It then compares
 * resourcesFor with the expected path or nullopt.
 */
#include <gtest/gtest.h>

#include "platform/foundation/InstallLayout.h"
#include "platform/foundation/KitLibraryFile.h"

using Quellora::platform::InstallLayout;

TEST(InstallLayout, FindsTheResourcesFromTheLibrarysFolder) {
  struct Case {
    const char* libraryFolder;
    const char* resourceFolder;
    const char* library;
    std::optional<std::filesystem::path> resources;
  };
  // The expectations follow one rule: after "." and ".." in the library path are resolved, its
  // folder must end in the library folder, and what comes before is the prefix. For example,
  // "/opt/kit/lib64/libquellora.so.2.0.59" with "lib64" gives prefix "/opt/kit" and resources
  // "/opt/kit/share/quellora". An empty or absolute library folder, a bare file name or a
  // non-matching folder gives nullopt, unless the resource folder is absolute; an absolute
  // resource folder is returned unchanged.
  const Case cases[] = {
      {"lib", "share/quellora", "/usr/local/lib/libquellora.so.2", "/usr/local/share/quellora"},
      {"lib64", "share/quellora", "/opt/kit/lib64/libquellora.so.2.0.59", "/opt/kit/share/quellora"},
      {"lib/x86_64-linux-gnu", "share/quellora", "/usr/lib/x86_64-linux-gnu/libquellora.so.2", "/usr/share/quellora"},
      {"lib/", "./share/quellora/", "/tmp/prefix/lib/libquellora.so", "/tmp/prefix/share/quellora/"},
      {"lib", "share/quellora", "/lib/libquellora.so", "/share/quellora"},
      {"lib", "share/quellora", "/tmp/x/../prefix/lib/./libquellora.so", "/tmp/prefix/share/quellora"},
      // Not in the install layout: a build tree, a library copied elsewhere, a different multiarch folder.
      {"lib", "share/quellora", "/work/build/src/libquellora.so", std::nullopt},
      {"lib/x86_64-linux-gnu", "share/quellora", "/usr/lib/aarch64-linux-gnu/libquellora.so", std::nullopt},
      {"lib/x86_64-linux-gnu", "share/quellora", "/x86_64-linux-gnu/libquellora.so", std::nullopt},
      {"lib", "share/quellora", "libquellora.so", std::nullopt},
      {"", "share/quellora", "/usr/lib/libquellora.so", std::nullopt},
      {"/usr/lib", "share/quellora", "/usr/lib/libquellora.so", std::nullopt},
      // A resource folder outside the prefix is where it is.
      {"/usr/lib", "/srv/quellora/resources", "/usr/lib/libquellora.so", "/srv/quellora/resources"},
      {"lib", "/srv/quellora/resources", "/anywhere/libquellora.so", "/srv/quellora/resources"},
  };
  for (const Case& c : cases) {
    const InstallLayout layout{c.libraryFolder, c.resourceFolder};
    EXPECT_EQ(layout.resourcesFor(c.library), c.resources)
        << c.library << " with " << c.libraryFolder << " and " << c.resourceFolder;
  }
}

// Linked statically into this program, the kit's code was loaded from the program's file.
TEST(InstallLayout, TheKitLibraryFileOfAStaticKitIsTheProgram) {
  // canonical resolves the /proc/self/exe link, so the expected value is the real path of the
  // running test binary.
  EXPECT_EQ(Quellora::platform::kitLibraryFile(), std::filesystem::canonical("/proc/self/exe"));
  EXPECT_EQ(Quellora::platform::programFile(), std::filesystem::canonical("/proc/self/exe"));
  EXPECT_TRUE(Quellora::platform::kitIsProgram());
}
