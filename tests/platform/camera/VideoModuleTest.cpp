/*
 * Checks, in forked death-test children, that the video decoding module is mapped into the process
 * only once a video source is opened, and that a missing, foreign or relatively named module
 * becomes a CameraError naming its cause. clip writes a small MJPG file in the parent before each
 * fork, so every child can open it. Each child writes its findings to stderr and ends through
 * exitChild, and the parent matches the exit code and the stderr text against a pattern.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <opencv2/videoio.hpp>

#include "platform/camera/CameraError.h"
#include "platform/camera/FrameSources.h"
#include "testing/support/TemporaryFolder.h"

namespace Quellora::platform::camera {
namespace {

namespace fs = std::filesystem;

// Each case runs in a fresh run of this program, where no video was asked for yet.
class VideoModuleTest : public ::testing::Test {
 protected:
  // The threadsafe style runs each child as a fresh run of the test binary, so no video module is
  // mapped when the child starts, as the class comment needs.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

  // Three grey frames.
  fs::path clip() const {
    const fs::path file = folder_.path() / "clip.avi";
    // The writer is destroyed when clip returns, which finishes the file before any child opens
    // it.
    cv::VideoWriter writer(file.string(), cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 30, cv::Size(32, 24));
    for (int i = 0; i < 3; ++i) writer.write(cv::Mat(24, 32, CV_8UC3, cv::Scalar(90, 90, 90)));
    return file;
  }

  // Ends a child run, which leaves its own temporary folder behind otherwise.
  [[noreturn]] void exitChild(int code) const {
    // std::exit skips the destructors of automatic objects, so folder_ would not clean up after
    // itself in the child.
    fs::remove_all(folder_.path());
    std::exit(code);
  }

  testing::TemporaryFolder folder_;
};

// The leading slash in the searched text makes the match start a file name rather than fall inside
// a longer one.
bool videoModuleMapped() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find("/libquellora-video.so") != std::string::npos) return true;
  return false;
}

// The absolute path of the shared library that holds `symbol`.
std::string libraryOf(const void* symbol) {
  Dl_info info{};
  // dladdr gives 0 for an address in no loaded object; in that case, or with no file name, the
  // result is an empty string.
  return dladdr(symbol, &info) != 0 && info.dli_fname ? info.dli_fname : "";
}

void report(const char* when) { std::fprintf(stderr, "%s: %s\n", when, videoModuleMapped() ? "mapped" : "not mapped"); }

// The 60 s alarm kills a hung child by signal, so the exit-code check fails instead of the run
// blocking. Exit code 0 also needs the first item from the source to be a frame.
TEST_F(VideoModuleTest, IsMappedOnlyOnceAVideoIsAskedFor) {
  const fs::path file = clip();
  EXPECT_EXIT(
      {
        alarm(60);
        report("at start");
        auto source = openFrameSource("video:" + file.string(), nullptr);
        report("with a video");
        exitChild(source->next().kind == SourceItem::Kind::frame ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "at start: not mapped\nwith a video: mapped\n");
}

TEST_F(VideoModuleTest, AMissingOrWrongModuleIsAClearErrorWhereAVideoIsAskedFor) {
  const struct {
    const char* name;
    std::string module;
    const char* reason;
  } cases[] = {
      {"no such file", (folder_.path() / "libquellora-video.so").string(), "No such file"},
      {"another library", libraryOf(reinterpret_cast<const void*>(&::cbrt)),
       "libm.so.6 is not the video module of this kit"},
      // Never looked for under the working folder or in the loader's relative folders.
      {"a relative name", "libquellora-video.so", "QUELLORA_VIDEO_MODULE is not an absolute path: libquellora-video.so"},
  };
  const fs::path file = clip();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          alarm(60);
          ::setenv("QUELLORA_VIDEO_MODULE", c.module.c_str(), 1);
          try {
            openFrameSource("video:" + file.string(), nullptr);
          } catch (const CameraError& error) {
            std::fprintf(stderr, "%s\n", error.what());
            // Only a CameraError leads to exit 0; if openFrameSource returns without throwing, the
            // child exits with 1.
            exitChild(0);
          }
          exitChild(1);
        },
        ::testing::ExitedWithCode(0),
        "Cannot open the video .*clip.avi: Video decoding is unavailable: the kit's video module "
        "libquellora-video.so cannot be loaded \\(.*" + std::string(c.reason) + ".*\\)");
  }
}

}  // namespace
}  // namespace Quellora::platform::camera
