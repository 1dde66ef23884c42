#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <opencv2/core.hpp>

#include "ProgramRun.h"
#include "testing/fixtures/PictureFiles.h"
#include "testing/support/TemporaryFolder.h"

namespace Quellora::testing {
namespace {

namespace fs = std::filesystem;

// Without the kit's resources there is no camera catalogue: the demo host's camera run
// fails with the reason, where it aborted on the uncaught error before.
TEST(HostExample, TheCameraWithoutTheKitResourcesFailsSayingWhy) {
  TemporaryFolder folder("quellora-host");
  const fs::path frames = folder.path() / "frames";
  fs::create_directories(frames);
  ASSERT_TRUE(fixtures::PictureFiles::writePNG(frames / "frame-001.png", cv::Mat(48, 64, CV_8UC3, cv::Scalar(90, 90, 90))));
  const std::string missing = (folder.path() / "share" / "quellora").string();
  const ProgramRun run = runProgram("QUELLORA_RESOURCES='" + missing + "' QUELLORA_HOME='" +
                                    (folder.path() / "home").string() + "' QUELLORA_KIT_LOG='" +
                                    (folder.path() / "kit.log").string() + "' '" QUELLORA_HOST_EXAMPLE "' --camera '" +
                                    frames.string() + "'");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("\nCamera: " + frames.string() + " on the "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\n  failed: camera catalogue: cannot read " + missing +
                            "/camera-catalogue.json; the kit's resource folder " + missing + " is missing"),
            std::string::npos)
      << run.output;
}

}  // namespace
}  // namespace Quellora::testing
