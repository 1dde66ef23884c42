#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/Services.h"
#include "platform/camera/CameraError.h"
#include "platform/camera/CameraSystem.h"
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

// A folder that is missing, or that is not the kit's bundle (an empty one, the prefix
// above share/quellora, another bundle), is told in one line that names the setting
// which chose it.
TEST_F(ServicesKitResourcesTest, AMissingFolderOrOneThatIsNotTheKitsBundleIsToldInOneLine) {
  const fs::path bundle = folder.path() / "share" / "quellora";
  fs::create_directories(bundle);
  std::ofstream(bundle / "Info.json") << R"({"CFBundleIdentifier": "com.quellora.sdk"})";
  fs::create_directory(folder.path() / "empty");
  fs::create_directory(folder.path() / "other");
  std::ofstream(folder.path() / "other" / "Info.json") << R"({"CFBundleIdentifier": "com.example.host"})";
  std::ofstream(folder.path() / "file") << "not a folder";
  const std::string missing = "is missing";
  const std::string notTheBundle = "is not the kit's resource bundle (it has no Info.json naming com.quellora.sdk)";
  struct Case {
    fs::path folder;
    std::optional<std::string> fault;
  };
  const Case cases[] = {
      {bundle, std::nullopt},
      {folder.path() / "gone", missing},
      {folder.path() / "file", missing},
      {folder.path() / "empty", notTheBundle},
      {folder.path(), notTheBundle},
      {folder.path() / "other", notTheBundle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const auto expected = [&](const std::string& remedy) -> std::optional<std::string> {
      if (!c.fault) return std::nullopt;
      return "the kit's resource folder " + c.folder.string() + " " + *c.fault +
             ", so its texts and images cannot be shown (" + remedy + ")";
    };
    {
      const ScopedEnvironment resources("QUELLORA_RESOURCES", c.folder.c_str());
      ASSERT_EQ(kitFolder(), c.folder);
      EXPECT_EQ(Services::current().kitResourcesMissing(),
                expected("QUELLORA_RESOURCES names this folder: set it to the kit's share/quellora, or unset it to "
                         "use the installed one"));
    }
    // A bundle not named by the variable (the installed one, one a host installs).
    Services::current().setKitBundle(std::make_shared<const Bundle>(c.folder));
    EXPECT_EQ(Services::current().kitResourcesMissing(),
              expected("install share/quellora with the library, or set QUELLORA_RESOURCES"));
  }
}

// The cameras come from the kit's catalogue: without the kit's resources the camera
// system is refused with a reason that says so, for the caller to report.
TEST_F(ServicesKitResourcesTest, WithoutTheResourcesTheCamerasAreRefusedSayingWhy) {
  const std::string missing = (folder.path() / "gone").string();
  const ScopedEnvironment resources("QUELLORA_RESOURCES", missing.c_str());
  const ScopedEnvironment catalogue("QUELLORA_CAMERA_CATALOGUE", nullptr);
  ASSERT_EQ(kitFolder(), missing);
  Services::current().setCamera(nullptr);
  try {
    Services::current().camera();
    ADD_FAILURE() << "cameras without a catalogue";
  } catch (const camera::CatalogueError& error) {
    EXPECT_EQ(std::string(error.what()),
              "camera catalogue: cannot read " + missing + "/camera-catalogue.json; the kit's resource folder " +
                  missing +
                  " is missing, so its texts and images cannot be shown (QUELLORA_RESOURCES names this folder: set "
                  "it to the kit's share/quellora, or unset it to use the installed one)");
  }
}

// The tree's resources and the installed ones are the kit's bundle.
TEST_F(ServicesKitResourcesTest, TheTreesResourcesAreTheKitsBundle) {
  const char* source = std::getenv("QUELLORA_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "run through ctest, which sets QUELLORA_SOURCE_DIR";
  const std::string resources = (fs::path(source) / "resources").string();
  const ScopedEnvironment named("QUELLORA_RESOURCES", resources.c_str());
  ASSERT_EQ(kitFolder(), resources);
  EXPECT_EQ(Services::current().kitResourcesMissing(), std::nullopt);
}

// The main bundle lies beside the program's file; when that cannot be told (no /proc),
// the bundle finds nothing, even in a working folder that holds a bundle's files.
TEST_F(ServicesKitResourcesTest, WithoutTheProgramsFileTheMainBundleFindsNothing) {
  EXPECT_EQ(Services::mainBundleFolder(fs::path("/opt/host/bin/host")), fs::path("/opt/host/bin"));

  std::ofstream(folder.path() / "Info.json") << R"({"CFBundleShortVersionString": "planted"})";
  std::ofstream(folder.path() / "Localizable.strings") << "\"versionLabel\" = \"Planted\";\n";
  const fs::path working = fs::current_path();
  fs::current_path(folder.path());
  const Bundle bundle(Services::mainBundleFolder(std::nullopt));
  const auto version = bundle.infoString("CFBundleShortVersionString");
  const auto info = bundle.pathForResource("Info", "json");
  const std::string label = bundle.localizedString("versionLabel", "Localizable", "en");
  fs::current_path(working);
  EXPECT_TRUE(bundle.bundlePath().is_absolute()) << bundle.bundlePath();
  EXPECT_EQ(version, std::nullopt);
  EXPECT_EQ(info, std::nullopt);
  EXPECT_EQ(label, "versionLabel");
}

}  // namespace
}  // namespace Quellora::platform
