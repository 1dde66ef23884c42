#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "testing/support/ProgramRun.h"
#include "testing/support/TemporaryFolder.h"

namespace Quellora::platform {
namespace {

namespace fs = std::filesystem;

// Runs `name` as a shell would, found through PATH = `folder`, from the working folder
// `workingFolder`, with LD_LIBRARY_PATH naming the working folder by a relative path.
testing::ProgramRun runByBareName(const std::string& name, const fs::path& folder, const fs::path& workingFolder,
                                  const fs::path& home) {
  return testing::runProgram("cd '" + workingFolder.string() + "' && exec env -u QUELLORA_RESOURCES -u QUELLORA_VIDEO_MODULE "
                             "-u QUELLORA_CAMERA_CATALOGUE PATH='" + folder.string() + "' LD_LIBRARY_PATH=. QUELLORA_HOME='" +
                             home.string() + "' " + name);
}

// A program with the kit linked in, started by its bare name from a folder that holds a
// file of that name, a video module whose loading leaves a mark, and (the folder being
// called "lib") a resource bundle in ../share/quellora: the kit takes none of them.
TEST(WorkingFolderTest, NothingOfTheKitIsLoadedOrReadFromIt) {
  const char* source = std::getenv("QUELLORA_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "run through ctest, which sets QUELLORA_SOURCE_DIR";
  const fs::path probe = QUELLORA_KIT_FILES_PROBE;
  testing::TemporaryFolder folder("quellora-working-folder");
  const fs::path prefix = folder.path() / "prefix";
  const fs::path lib = prefix / "lib";
  fs::create_directories(lib);
  std::ofstream(lib / probe.filename()) << "a file of the program's name\n";
  fs::copy_file(QUELLORA_PLANTED_MODULE, lib / "libquellora-video.so");
  const fs::path planted = prefix / "share" / "quellora";
  fs::create_directories(planted.parent_path());
  fs::copy(fs::path(source) / "resources", planted, fs::copy_options::recursive);
  std::ofstream(planted / "en.lproj" / "Localizable.strings") << "\"verify_steps_navTitle\" = \"Planted\";\n";

  const testing::ProgramRun run = runByBareName(probe.filename().string(), probe.parent_path(), lib, folder.path() / "home");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("kit file: " + fs::canonical(probe).string() + "\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("video module: loaded\n"), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(lib / "planted-module-loaded")) << "the planted module was loaded\n" << run.output;
  EXPECT_EQ(run.output.find(prefix.string()), std::string::npos) << "a file of the working folder was taken\n"
                                                                 << run.output;
  EXPECT_EQ(run.output.find("Planted"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace Quellora::platform
