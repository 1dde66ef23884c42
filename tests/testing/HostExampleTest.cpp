#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <opencv2/core.hpp>

#include "testing/support/ProgramRun.h"
#include "testing/fixtures/PictureFiles.h"
#include "testing/support/TemporaryFolder.h"

namespace Quellora::testing {
namespace {

namespace fs = std::filesystem;

// Without the kit's resources, or with a camera catalogue that cannot be read, the demo
// host's camera and document-screen runs fail with the reason, where they aborted on the
// uncaught error before.
TEST(HostExample, TheCameraAndTheDocumentScreensWithoutTheKitResourcesFailSayingWhy) {
  TemporaryFolder folder("quellora-host");
  const fs::path frames = folder.path() / "frames";
  fs::create_directories(frames);
  ASSERT_TRUE(fixtures::PictureFiles::writePNG(frames / "passport-001.png", cv::Mat(48, 64, CV_8UC3, cv::Scalar(90, 90, 90))));
  const std::string missing = (folder.path() / "share" / "quellora").string();
  const std::string missingLine = "the kit's resource folder " + missing + " is missing";
  const std::string withoutResources = "QUELLORA_RESOURCES='" + missing + "'";
  const std::string noCatalogue = (folder.path() / "no-catalogue.json").string();
  const std::string documentScreens =
      "--frames '" + frames.string() + "' --document passport --frames-out '" + (folder.path() / "out").string() + "'";
  struct Case {
    std::string environment;
    std::string arguments;
    std::string expected;
  };
  const Case cases[] = {
      {withoutResources, "--camera '" + frames.string() + "'",
       "\n  failed: camera catalogue: cannot read " + missing + "/camera-catalogue.json; " + missingLine},
      {withoutResources, documentScreens, "frames: " + missingLine},
      {"QUELLORA_CAMERA_CATALOGUE='" + noCatalogue + "'", documentScreens,
       "frames: camera catalogue: cannot read " + noCatalogue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment + " " + c.arguments);
    const ProgramRun run = runProgram(c.environment + " QUELLORA_HOME='" + (folder.path() / "home").string() +
                                      "' QUELLORA_KIT_LOG='" + (folder.path() / "kit.log").string() + "' '" +
                                      QUELLORA_HOST_EXAMPLE "' " + c.arguments);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
  }
}

// Without a folder for the kit's data (a relative QUELLORA_HOME, a home that cannot be made) the demo host
// ends with configure's one error line and status 1, where it aborted on the uncaught error before.
TEST(HostExample, WithoutAFolderForTheKitsDataItEndsWithConfiguresErrorLine) {
  TemporaryFolder folder("quellora-host");
  std::ofstream(folder.path() / "file") << "not a folder";
  const std::string underAFile = (folder.path() / "file" / "quellora").string();
  const struct {
    std::string home;
    std::string expected;
  } cases[] = {
      {"qh", "the kit has no folder for its data: QUELLORA_HOME=qh is not an absolute path"},
      {underAFile, "the kit has no folder for its data: " + underAFile +
                       " cannot be made (Not a directory; set QUELLORA_HOME to a folder it can make)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.home);
    // Standard error alone, from the folder a relative home would name.
    const ProgramRun run = runProgram("(cd '" + folder.path().string() + "' && QUELLORA_HOME='" + c.home +
                                      "' QUELLORA_KIT_LOG='" + (folder.path() / "kit.log").string() + "' '" +
                                      QUELLORA_HOST_EXAMPLE "' 2>&1 >/dev/null)");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(run.output, "\u274C ERROR, [QuelloraSDK] " + c.expected + "\n");
  }
  EXPECT_FALSE(fs::exists(folder.path() / "qh"));
}

}  // namespace
}  // namespace Quellora::testing
