#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileLocations.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/keychain/KeychainStore.h"
#include "quellora/Error.h"
#include "testing/support/LogCapture.h"
#include "testing/support/ScopedEnvironment.h"
#include "testing/support/SyncRecorder.h"
#include "testing/support/TemporaryFolder.h"
#include "testing/support/TestServices.h"
#include "testing/support/WithoutADataFolder.h"

using namespace Quellora::platform;
namespace fs = std::filesystem;

namespace {
mode_t modeOf(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 0777;
}
}  // namespace

TEST(UserDefaults, PersistsToAPrivateFileAndReadsBack) {
  Quellora::testing::TestServices services;
  const fs::path file = services.home() / "prefs" / "UserDefaults.json";
  {
    UserDefaults defaults(file);
    defaults.set("isDemoMode", true);
    defaults.set("accountNumber", "12345");
    defaults.set("count", 7);
    defaults.set("gone", "x");
    defaults.removeObject("gone");
  }
  EXPECT_EQ(modeOf(file), 0600u);
  EXPECT_EQ(modeOf(file.parent_path()), 0700u);

  UserDefaults reread(file);
  EXPECT_TRUE(reread.boolValue("isDemoMode"));
  EXPECT_EQ(reread.string("accountNumber"), "12345");
  EXPECT_EQ(reread.integer("count"), 7);
  EXPECT_FALSE(reread.object("gone"));
  // Typed reads of the wrong type give the platform's defaults.
  EXPECT_FALSE(reread.string("count"));
  EXPECT_EQ(reread.integer("accountNumber"), 0);
  EXPECT_FALSE(reread.boolValue("missing"));
}

TEST(UserDefaults, CorruptFileStartsEmpty) {
  Quellora::testing::TestServices services;
  const fs::path file = services.home() / "UserDefaults.json";
  std::ofstream(file) << "{not json";
  UserDefaults defaults(file);
  EXPECT_FALSE(defaults.object("anything"));
  defaults.set("k", 1);
  EXPECT_EQ(UserDefaults(file).integer("k"), 1);
}

TEST(NotificationCenter, DeliversByNameInOrderUntilUnsubscribed) {
  NotificationCenter center;
  std::vector<std::string> seen;
  auto a = center.addObserver("A", [&](const Notification& n) { seen.push_back("A:" + n.userInfo["token"].get<std::string>()); });
  auto all = center.addObserver("", [&](const Notification& n) { seen.push_back("*:" + n.name); });
  center.post("A", nullptr, {{"token", "t1"}});
  center.post("B");
  a.cancel();
  center.post("A", nullptr, {{"token", "t2"}});
  EXPECT_EQ(seen, (std::vector<std::string>{"A:t1", "*:A", "*:B", "*:A"}));
}

TEST(Bundle, FindsResourcesAndRefusesPathsOutOfTheFolder) {
  Quellora::testing::TestServices services;
  const fs::path root = services.home() / "bundle";
  fs::create_directories(root / "images");
  std::ofstream(root / "api-cert-chain.pem") << "x";
  std::ofstream(root / "images" / "logo.png") << "x";
  std::ofstream(root / "Info.json") << R"({"CFBundleShortVersionString": "1.2", "CFBundleVersion": 42})";
  std::ofstream(services.home() / "secret.txt") << "x";

  Bundle bundle(root);
  EXPECT_EQ(bundle.pathForResource("api-cert-chain", "pem"), root / "api-cert-chain.pem");
  EXPECT_EQ(bundle.pathForResource("logo", "png", "images"), root / "images" / "logo.png");
  EXPECT_FALSE(bundle.pathForResource("missing", "pem"));
  EXPECT_FALSE(bundle.pathForResource("../secret", "txt"));
  EXPECT_FALSE(bundle.pathForResource("secret", "txt", ".."));
  EXPECT_FALSE(bundle.pathForResource("images", ""));  // a folder is not a resource
  EXPECT_EQ(bundle.infoString("CFBundleShortVersionString"), "1.2");
  EXPECT_FALSE(bundle.infoString("CFBundleVersion"));  // not a string
}

TEST(FileLocations, FoldersLiveUnderHomeWithPrivateMode) {
  Quellora::testing::TestServices services;
  FileLocations files(services.home() / "home");
  EXPECT_EQ(files.documents(), services.home() / "home" / "Documents");
  EXPECT_EQ(files.caches(), services.home() / "home" / "Caches");
  EXPECT_EQ(modeOf(files.documents()), 0700u);
}

// Without HOME the kit's data go under the account's home, never under a shared folder
// another user could make first.
TEST(FileLocations, WithoutHOMETheAccountsHomeIsUsed) {
  using Quellora::testing::ScopedEnvironment;
  const ScopedEnvironment home("HOME", nullptr), kitHome("QUELLORA_HOME", nullptr), data("XDG_DATA_HOME", nullptr);
  const passwd* account = ::getpwuid(::getuid());
  ASSERT_NE(account, nullptr);
  EXPECT_EQ(FileLocations::fromEnvironment().home(), fs::path(account->pw_dir) / ".local" / "share" / "quellora");
}

// An account the password database does not know, without HOME: the kit refuses to
// choose a folder.
TEST(FileLocations, WithoutHOMEAnAccountWithoutAHomeIsRefused) {
  const auto run = Quellora::testing::sayWithoutADataFolder([] {
    try {
      return "chose " + FileLocations::fromEnvironment().home().string();
    } catch (const Quellora::Error& error) {
      return std::string(error.what());
    }
  });
  if (!run) GTEST_SKIP() << "this system gives no user namespace";
  EXPECT_EQ(run->said, "the kit has no folder for its data: HOME is not set and the password database has no home for user " +
                           std::to_string(run->user) + " (set HOME or QUELLORA_HOME)");
}

// Relative HOME and XDG_DATA_HOME are passed over, so the folder is the same from
// every working folder and nothing is made under it; a relative QUELLORA_HOME is refused.
TEST(FileLocations, RelativePathsInTheEnvironmentNeverNameAFolderUnderTheWorkingFolder) {
  using Quellora::testing::ScopedEnvironment;
  const Quellora::testing::TemporaryFolder folder, working;
  const fs::path tmp = folder.path();
  const passwd* account = ::getpwuid(::getuid());
  ASSERT_NE(account, nullptr);
  const fs::path accountData = fs::path(account->pw_dir) / ".local" / "share" / "quellora";
  const fs::path before = fs::current_path();
  fs::current_path(working.path());
  const struct {
    const char* name;
    std::optional<std::string> kitHome, data, home;
    fs::path chosen;
  } cases[] = {
      {"relative HOME", std::nullopt, std::nullopt, "relhome", accountData},
      {"relative XDG_DATA_HOME", std::nullopt, "data", (tmp / "home").string(), tmp / "home" / ".local" / "share" / "quellora"},
      {"absolute XDG_DATA_HOME", std::nullopt, (tmp / "xdg").string(), "relhome", tmp / "xdg" / "quellora"},
      {"absolute QUELLORA_HOME", (tmp / "qh").string(), "data", "relhome", tmp / "qh"},
  };
  const auto value = [](const std::optional<std::string>& text) { return text ? text->c_str() : nullptr; };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ScopedEnvironment kitHome("QUELLORA_HOME", value(c.kitHome)), data("XDG_DATA_HOME", value(c.data)),
        home("HOME", value(c.home));
    FileLocations files = FileLocations::fromEnvironment();
    EXPECT_EQ(files.home(), c.chosen);
    if (c.chosen.string().starts_with(tmp.string())) {
      files.makeHome();
      EXPECT_TRUE(fs::is_directory(c.chosen));
    }
  }
  {
    const ScopedEnvironment kitHome("QUELLORA_HOME", "qh"), home("HOME", (tmp / "home").c_str());
    try {
      ADD_FAILURE() << "chose " << FileLocations::fromEnvironment().home();
    } catch (const Quellora::Error& error) {
      EXPECT_STREQ(error.what(), "the kit has no folder for its data: QUELLORA_HOME=qh is not an absolute path");
    }
  }
  EXPECT_TRUE(fs::is_empty(working.path())) << "something was made under the working folder";
  fs::current_path(before);
}

// A home that cannot be made (here under a file) is said in one line that names the
// folder and the setting to change.
TEST(FileLocations, AHomeThatCannotBeMadeIsRefusedInOneLine) {
  const Quellora::testing::TemporaryFolder folder;
  std::ofstream(folder.path() / "file") << "x";
  FileLocations files(folder.path() / "file" / "quellora");
  try {
    files.makeHome();
    ADD_FAILURE() << "made";
  } catch (const Quellora::Error& error) {
    EXPECT_EQ(std::string(error.what()), "the kit has no folder for its data: " + files.home().string() +
                                             " cannot be made (Not a directory; set QUELLORA_HOME to a folder it can make)");
  }
}

// A folder the kit makes under its home that is a symbolic link (here to a folder of mode 0755) is refused,
// in one line, and the folder it leads to keeps its mode and stays empty. The home itself may be a link:
// the user chose it, and the kit names it by its real path.
TEST(FileLocations, AKitFolderThatIsASymbolicLinkIsRefusedAndWhatItLeadsToLeftAlone) {
  const Quellora::testing::TemporaryFolder folder;
  const fs::path other = folder.path() / "other";
  fs::create_directories(other);
  fs::permissions(other, fs::perms(0755), fs::perm_options::replace);
  fs::create_directories(folder.path() / "real");
  fs::create_directory_symlink(folder.path() / "real", folder.path() / "home");
  FileLocations files(folder.path() / "home");
  files.makeHome();
  EXPECT_EQ(files.home(), fs::canonical(folder.path() / "real"));
  const auto failure = [](const std::function<void()>& use) {
    try {
      use();
    } catch (const fs::filesystem_error& error) {
      return std::string(error.what());
    }
    return std::string("nothing refused");
  };
  const struct {
    const char* name;
    std::function<std::string()> said;
  } uses[] = {
      {"Documents", [&] { return failure([&] { files.documents(); }); }},
      {"Caches", [&] { return failure([&] { files.caches(); }); }},
      {"Keychain",
       [&] {
         Quellora::testing::LogCapture log;
         const auto store = KeychainStore::open(files.home() / "Keychain");
         EXPECT_EQ(store->openStatus(), KeychainStatus::notAvailable);
         const auto lines = log.messages("keychain");
         return lines.size() == 1 ? lines[0] : std::to_string(lines.size()) + " keychain lines";
       }},
  };
  for (const auto& use : uses) {
    SCOPED_TRACE(use.name);
    const fs::path link = files.home() / use.name;
    fs::create_directory_symlink(other, link);
    EXPECT_EQ(use.said(), (use.name == std::string("Keychain") ? "no keychain: " : "") +
                              std::string("filesystem error: refusing a kit folder that is a symbolic link: "
                                          "Too many levels of symbolic links [") +
                              link.string() + "]");
    EXPECT_EQ(modeOf(other), 0755u);
    EXPECT_TRUE(fs::is_empty(other));
    fs::remove(link);
  }
}

// An atomic write makes its temporary file anew beside the file, never through a link: what the old fixed
// name (vendor-id.tmp.<pid>, as a crashed process of this pid would leave it) holds, a link to another file
// or a stale file, neither takes the write nor stops it.
TEST(FileLocations, AnAtomicWriteMakesItsTemporaryFileAnew) {
  const Quellora::testing::TemporaryFolder folder;
  const fs::path file = folder.path() / "vendor-id";
  const fs::path planted = file.string() + ".tmp." + std::to_string(::getpid());
  const fs::path outside = folder.path() / "outside";
  const struct {
    const char* name;
    std::function<void()> plant;
  } cases[] = {
      {"a link to another file", [&] { fs::create_symlink(outside, planted); }},
      {"a stale file", [&] { std::ofstream(planted) << "stale"; }},
  };
  const auto read = [](const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(outside) << "outside";
    c.plant();
    writeFileAtomically(file, "6F9619FF-8B86-4D11-B42D-00C04FC964FF");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    EXPECT_EQ(read(file), "6F9619FF-8B86-4D11-B42D-00C04FC964FF");
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(read(outside), "outside");
    for (const auto& entry : fs::directory_iterator(folder.path())) {
      EXPECT_TRUE(entry.path() == file || entry.path() == planted || entry.path() == outside)
          << "left: " << entry.path();
    }
    fs::remove(planted);
    fs::remove(file);
  }
}

namespace {
ino_t inodeOf(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}
}  // namespace

// An atomic write syncs the new file before the rename and the folder after it, so that the rename outlives
// a power cut; a folder that cannot be synced fails the write, which has replaced the file all the same.
TEST(FileLocations, AnAtomicWriteSyncsTheNewFileThenItsFolder) {
  const Quellora::testing::TemporaryFolder folder;
  const fs::path file = folder.path() / "user-defaults.json";
  std::ofstream(file) << "{}";
  Quellora::testing::SyncRecorder syncs;
  writeFileAtomically(file, "{\"a\": 1}", syncs.sync);
  const auto& synced = syncs.synced();
  ASSERT_EQ(synced.size(), 2u);
  EXPECT_FALSE(synced[0].folder);
  EXPECT_EQ(synced[0].inode, inodeOf(file)) << "not the new file";
  EXPECT_TRUE(synced[1].folder) << "the folder was not synced after the rename";
  EXPECT_EQ(synced[1].inode, inodeOf(folder.path()));
  syncs.failFolders = true;
  try {
    writeFileAtomically(file, "{\"a\": 2}", syncs.sync);
    ADD_FAILURE() << "a folder that cannot be synced passed unseen";
  } catch (const fs::filesystem_error& error) {
    EXPECT_EQ(error.code(), std::errc::io_error);
    EXPECT_NE(std::string(error.what()).find("cannot sync the folder"), std::string::npos) << error.what();
  }
  std::ifstream in(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{\"a\": 2}");
}
