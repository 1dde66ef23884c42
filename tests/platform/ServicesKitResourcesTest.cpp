#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/Services.h"
#include "platform/foundation/Bundle.h"
#include "testing/support/ScopedEnvironment.h"
#include "testing/support/TemporaryFolder.h"
#include "testing/support/TestServices.h"

namespace Quellora::platform {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnvironment;

class ServicesKitResourcesTest : public ::testing::Test {
 protected:
  // The kit bundle Services makes now from the environment.
  static fs::path kitFolder() {
    Services::current().setKitBundle(nullptr);
    return Services::current().kitBundle()->bundlePath();
  }

  testing::TestServices services;
  testing::TemporaryFolder folder{"quellora-resources"};
};

// A kit built in this tree looks only where an installed kit keeps its resources:
// nothing of the tree is compiled into it.
TEST_F(ServicesKitResourcesTest, WithoutTheVariableTheKitNeverUsesTheTreeItWasBuiltFrom) {
  const char* source = std::getenv("QUELLORA_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "run through ctest, which sets QUELLORA_SOURCE_DIR";
  const std::string tree = fs::weakly_canonical(source).string();
  const ScopedEnvironment unset("QUELLORA_RESOURCES", nullptr);
  const std::string used = fs::weakly_canonical(kitFolder()).string();
  EXPECT_NE(used.rfind(tree + "/", 0), 0u) << used;
}

TEST_F(ServicesKitResourcesTest, AMissingFolderIsToldInOneLine) {
  fs::create_directory(folder.path() / "bundle");
  std::ofstream(folder.path() / "file") << "not a folder";
  struct Case {
    const char* name;
    bool missing;
  };
  for (const Case& c : {Case{"bundle", false}, Case{"gone", true}, Case{"file", true}}) {
    SCOPED_TRACE(c.name);
    const std::string path = (folder.path() / c.name).string();
    const ScopedEnvironment resources("QUELLORA_RESOURCES", path.c_str());
    ASSERT_EQ(kitFolder(), path);
    const std::optional<std::string> expected =
        c.missing ? std::optional<std::string>("the kit's resource folder " + path +
                                               " is missing, so its texts and images cannot be shown (install "
                                               "share/quellora with the library, or set QUELLORA_RESOURCES)")
                  : std::nullopt;
    EXPECT_EQ(Services::current().kitResourcesMissing(), expected);
  }
}

}  // namespace
}  // namespace Quellora::platform
