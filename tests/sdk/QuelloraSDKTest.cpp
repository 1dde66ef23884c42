/*
 * Tests QuelloraSDK::configure and related helpers: expansion of #env# and #domain# in the URL
 * templates into AppConstants, the nine info lines it logs, and the transport start-up calls it
 * makes. It also covers the errors configure gives when kit resources or the data folder are
 * missing or unusable. The fixture resets AppConstants, the SDK and LogManager before each test
 * and drains the main queue after it. The configure helper captures standard output into console
 * so tests can search the printed lines. Later tests cover mapToBaseURLs, the environment enum
 * mappings, the demo-mode permission and calls that need a service layer this program does not
 * link.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/Services.h"
#include "platform/foundation/UserDefaults.h"
#include "quellora/AppConstants.h"
#include "quellora/Error.h"
#include "quellora/LogManager.h"
#include "quellora/QuelloraSDK.h"
#include "testing/support/ScopedEnvironment.h"
#include "testing/support/TemporaryFolder.h"
#include "testing/support/TestServices.h"
#include "testing/support/WithoutADataFolder.h"

using namespace Quellora;
using View = QuelloraVerificationView::QuelloraEnvironment;
namespace fs = std::filesystem;

namespace {
class QuelloraSDKTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppConstants::resetForTesting();
    QuelloraSDK::resetForTesting();
    LogManager::resetForTesting();
  }
  void TearDown() override { services.drainMainQueue(); }

  // Client ID 42 and group ID 7 are the values the tests read back; the trailing false shows up as
  // includeOktaIDInVerificationPayload() returning false.
  void configure(Environment environment, const std::string& mobileTemplate, const std::string& mobileDomain,
                 const std::string& registrationTemplate = "https://registration.#env#.#domain#",
                 const std::string& registrationDomain = "example.org") {
    ::testing::internal::CaptureStdout();
    QuelloraSDK::shared().configure(environment, mobileTemplate, mobileDomain, registrationTemplate,
                                    registrationDomain, 42, 7, false);
    console = ::testing::internal::GetCapturedStdout();
  }

  Quellora::testing::TestServices services;
  std::string console;
};

// Appends a tag per call, so one string comparison checks which start-up steps ran and in what
// order.
class RecordingStartUp : public TransportStartUp {
 public:
  void clearAndReloadIdentity() override { calls += "reload;"; }
  void startCertificateEnrolment() override { calls += "enrol;"; }
  std::string calls;
};

// What configure says with no files set, in a child of sayWithoutADataFolder: the
// error it throws, or "configured"; and whether it changed the URLs.
std::string configureWithoutFiles() {
  // Drops the files service, so configure has no data folder handed to it.
  platform::Services::current().setFiles(nullptr);
  const std::string before = AppConstants::verificationBaseUrl();
  std::string said = "configured";
  try {
    QuelloraSDK::shared().configure(Environment::sandbox, "https://mobile.#env#.#domain#", "example.com",
                                    "https://registration.#env#.#domain#", "example.org", 42, 7, false);
  } catch (const Error& error) {
    said = error.what();
  }
  // A URL change would show that configure altered state before failing.
  return said + (AppConstants::verificationBaseUrl() == before ? "" : "; the URLs changed");
}
}  // namespace

TEST_F(QuelloraSDKTest, ExpandsTemplatesForEveryEnvironment) {
  // Every environment gets the same templates, so the expected host differs only by its urlToken.
  for (Environment environment : allEnvironments()) {
    SCOPED_TRACE(std::string(rawValue(environment)));
    configure(environment, "https://mobile.#env#.#domain#", "example.com");
    const std::string token(urlToken(environment));
    const std::string mobile = "https://mobile." + token + ".example.com";
    EXPECT_EQ(QuelloraSDK::shared().environment(), environment);
    EXPECT_EQ(QuelloraSDK::shared().baseURL(), mobile);
    EXPECT_EQ(AppConstants::verificationBaseUrl(), mobile);
    // All four mobile URLs take the processed mobile template; only the certificate URL takes the
    // registration one.
    EXPECT_EQ(AppConstants::authenticationBaseUrl(), mobile);
    EXPECT_EQ(AppConstants::approvalRequestUrl(), mobile);
    EXPECT_EQ(AppConstants::approvalResponseUrl(), mobile);
    EXPECT_EQ(AppConstants::loadCertificateUrl(), "https://registration." + token + ".example.org");
  }
  EXPECT_EQ(AppConstants::clientId(), 42);
  EXPECT_EQ(AppConstants::clientGroupId(), 7);
  EXPECT_FALSE(QuelloraSDK::shared().includeOktaIDInVerificationPayload());
}

TEST_F(QuelloraSDKTest, ExpansionIsPlainTextReplacement) {
  struct Case {
    Environment environment;
    const char* urlTemplate;
    const char* domain;
    const char* expected;
  };
  // Traces: production's token is empty, which leaves two dots, and every #env# is replaced, as in
  // qa-qa. #domain# is substituted after #env#, so an #env# inside the domain survives, and
  // Staging maps to stage. Text without placeholders, an upper-case #ENV# and an empty template
  // pass through as they are.
  const Case cases[] = {
      {Environment::production, "https://mobile.#env#.#domain#", "example.com", "https://mobile..example.com"},
      {Environment::qa, "https://#env#-#env#.#domain#", "example.com", "https://qa-qa.example.com"},
      {Environment::staging, "https://#domain#", "x.#env#.com", "https://x.#env#.com"},  // domain inserted last
      {Environment::Staging, "https://api.#env#.#domain#", "example.com", "https://api.stage.example.com"},
      {Environment::sandbox, "https://fixed.example.com", "ignored", "https://fixed.example.com"},
      {Environment::sandbox, "https://#ENV#.#domain#", "example.com", "https://#ENV#.example.com"},
      {Environment::development, "", "example.com", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.urlTemplate);
    configure(c.environment, c.urlTemplate, c.domain);
    EXPECT_EQ(AppConstants::verificationBaseUrl(), c.expected);
  }
}

TEST_F(QuelloraSDKTest, LogsTheNineConfigurationLinesThenStartsTransport) {
  auto startUp = std::make_shared<RecordingStartUp>();
  QuelloraSDK::shared().setTransportStartUp(startUp);
  // With an empty registration template and a separate domain, the processed registration URL
  // comes out empty.
  configure(Environment::QA, "https://m.#env#.#domain#", "example.com", "", "reg.example.com");
  services.drainMainQueue();

  std::vector<std::string> messages;
  for (const auto& entry : LogManager::shared().logs()) {
    EXPECT_EQ(entry.source, "QuelloraSDK");
    EXPECT_EQ(entry.type, LogType::info);
    messages.push_back(entry.message);
  }
  // QA is logged by its raw name, while the processed URL uses its lower-case token.
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "Quellora SDK configured for environment: QA",
                          "Client ID: 42",
                          "Client Group ID: 7",
                          "Mobile URL template: https://m.#env#.#domain#",
                          "Mobile domain: example.com",
                          "Processed mobile URL: https://m.qa.example.com",
                          "Registration URL template: ",
                          "Registration domain: reg.example.com",
                          "Processed registration URL: ",
                      }));
  // The TLS line is printed but not among the stored entries, so it is checked in console.
  EXPECT_NE(console.find("\U0001F510 [QuelloraSDK] Clearing TLS session manager for environment switch\n"),
            std::string::npos);
  // Start-up reloads the identity before certificate enrolment.
  EXPECT_EQ(startUp->calls, "reload;enrol;");
}

// Lines of `console` that hold `text`.
size_t linesWith(const std::string& console, const std::string& text) {
  size_t count = 0;
  std::istringstream lines(console);
  // A bool adds 0 or 1, so a line holding the text twice counts once.
  for (std::string line; std::getline(lines, line);) count += line.find(text) != std::string::npos;
  return count;
}

// A missing folder, an empty one or the prefix above share/quellora: one error line each.
TEST_F(QuelloraSDKTest, ConfigureSaysInOneErrorLineThatTheKitResourcesAreMissing) {
  configure(Environment::sandbox, "https://mobile.#env#.#domain#", "example.com");
  // In the fixture's setup configure prints no error line, so the counts below come from the
  // faulty folders alone.
  EXPECT_EQ(linesWith(console, "ERROR"), 0u) << console;

  Quellora::testing::TemporaryFolder folder;
  fs::create_directories(folder.path() / "empty");
  struct Case {
    fs::path resources;
    const char* fault;
  };
  for (const Case& c : {Case{folder.path() / "share" / "quellora", "is missing"},
                        Case{folder.path() / "empty", "is not the kit's resource bundle"},
                        Case{folder.path(), "is not the kit's resource bundle"}}) {
    SCOPED_TRACE(c.resources);
    LogManager::resetForTesting();
    const Quellora::testing::ScopedEnvironment resources("QUELLORA_RESOURCES", c.resources.c_str());
    // Clears the installed kit bundle, so configure must look for its resources through
    // QUELLORA_RESOURCES.
    platform::Services::current().setKitBundle(nullptr);
    configure(Environment::sandbox, "https://mobile.#env#.#domain#", "example.com");
    EXPECT_EQ(linesWith(console, "ERROR"), 1u) << console;
    EXPECT_EQ(linesWith(console, "[QuelloraSDK] the kit's resource folder " + c.resources.string() + " " + c.fault), 1u)
        << console;
    // A line also names the variable that chose the folder.
    EXPECT_EQ(linesWith(console, "QUELLORA_RESOURCES names this folder"), 1u) << console;
  }
}

// Without a folder for the kit's data, configure throws before it changes anything,
// whether or not a transport is installed.
TEST_F(QuelloraSDKTest, ConfigureThrowsWithoutADataFolder) {
  // Runs in a child without a home; without a user namespace the test cannot run here.
  const auto run = Quellora::testing::sayWithoutADataFolder(configureWithoutFiles);
  if (!run) GTEST_SKIP() << "this system gives no user namespace";
  // The message names the user id the child ran as and the two variables that would supply a
  // folder.
  EXPECT_EQ(run->said, "the kit has no folder for its data: HOME is not set and the password database has no home for user " +
                           std::to_string(run->user) + " (set HOME or QUELLORA_HOME)");
}

// A relative QUELLORA_HOME, or a home that cannot be made: configure says so in one
// error line and throws it, before anything changes.
TEST_F(QuelloraSDKTest, ConfigureRefusesARelativeKitHomeAndAHomeThatCannotBeMade) {
  Quellora::testing::TemporaryFolder folder;
  const fs::path file = folder.path() / "file";
  // A regular file used as HOME makes the .local/share/quellora path under it impossible to
  // create, which gives Not a directory.
  std::ofstream(file) << "x";
  const struct {
    const char* name;
    const char* value;
    std::string error;
  } cases[] = {
      {"QUELLORA_HOME", "qh", "the kit has no folder for its data: QUELLORA_HOME=qh is not an absolute path"},
      {"HOME", file.c_str(),
       "the kit has no folder for its data: " + (file / ".local" / "share" / "quellora").string() +
           " cannot be made (Not a directory; set QUELLORA_HOME to a folder it can make)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto run = Quellora::testing::sayWithoutADataFolder([&c] {
      ::setenv(c.name, c.value, 1);
      std::string said = configureWithoutFiles();
      platform::Services::current().mainQueue()->runPending();  // the log entries land on the main queue
      for (const auto& entry : LogManager::shared().logs()) {
        if (entry.type == LogType::error) said += "\nlogged: " + entry.message;
      }
      return said;
    });
    if (!run) GTEST_SKIP() << "this system gives no user namespace";
    // The thrown text and exactly one logged error match, showing that configure logs and throws
    // the same message.
    EXPECT_EQ(run->said, c.error + "\nlogged: " + c.error);
  }
}

TEST_F(QuelloraSDKTest, MapToBaseURLsDerivesRegistration) {
  // The host holds mobile twice, and both are replaced with registration to give the certificate
  // URL.
  QuelloraSDK::shared().mapToBaseURLs("https://mobile.mobile-x.example.com");
  EXPECT_EQ(AppConstants::verificationBaseUrl(), "https://mobile.mobile-x.example.com");
  EXPECT_EQ(AppConstants::approvalResponseUrl(), "https://mobile.mobile-x.example.com");
  EXPECT_EQ(AppConstants::loadCertificateUrl(), "https://registration.registration-x.example.com");
  QuelloraSDK::shared().mapToBaseURLs("https://api.example.com");
  // Without mobile in the URL, the registration URL is the URL unchanged.
  EXPECT_EQ(AppConstants::loadCertificateUrl(), "https://api.example.com");
  EXPECT_EQ(QuelloraSDK::shared().environment(), Environment::sandbox);  // untouched
}

TEST_F(QuelloraSDKTest, EnvironmentMappings) {
  const std::pair<Environment, View> pairs[] = {
      {Environment::development, View::development}, {Environment::production, View::production},
      {Environment::qa, View::qa},                   {Environment::staging, View::staging},
      {Environment::sandbox, View::sandbox},
  };
  for (const auto& [internal, view] : pairs) {
    // Each lower-case pair maps both ways, and mapping an internal value again leaves it as it is.
    EXPECT_EQ(QuelloraSDK::mapToInternalEnvironment(view), internal);
    EXPECT_EQ(QuelloraSDK::mapToVerificationEnvironment(internal), view);
    EXPECT_EQ(QuelloraSDK::mapToInternalEnvironment(internal), internal);
  }
  // Capitalised variants collapse to their lower-case equivalents.
  EXPECT_EQ(QuelloraSDK::mapToInternalEnvironment(Environment::QA), Environment::qa);
  EXPECT_EQ(QuelloraSDK::mapToInternalEnvironment(Environment::Development), Environment::development);
  EXPECT_EQ(QuelloraSDK::mapToInternalEnvironment(Environment::Production), Environment::production);
  EXPECT_EQ(QuelloraSDK::mapToInternalEnvironment(Environment::Staging), Environment::staging);
  EXPECT_EQ(QuelloraSDK::mapToInternalEnvironment(Environment::Sandbox), Environment::sandbox);
  EXPECT_EQ(QuelloraSDK::mapToVerificationEnvironment(Environment::Sandbox), View::sandbox);
  EXPECT_EQ(QuelloraSDK::mapToVerificationEnvironment(Environment::QA), View::qa);
}

namespace Quellora {
namespace {

// Resets the SDK on both construction and destruction, so the demo permission does not carry into
// other tests.
class DemoModeTest : public ::testing::Test {
 protected:
  DemoModeTest() { QuelloraSDK::resetForTesting(); }
  ~DemoModeTest() override { QuelloraSDK::resetForTesting(); }
  Quellora::testing::TestServices services;
  QuelloraSDK& sdk = QuelloraSDK::shared();
};

TEST_F(DemoModeTest, TheDemoDefaultNeedsTheHostsPermission) {
  auto defaults = platform::Services::current().userDefaults();
  // The permission starts off after a reset, so demo mode is off even before any default is set.
  EXPECT_FALSE(sdk.demoModeAllowed());
  EXPECT_FALSE(sdk.isDemoModeInEffect());
  defaults->set("isDemoMode", true);
  EXPECT_FALSE(sdk.isDemoModeInEffect());  // set by whoever wrote the defaults file: ignored
  sdk.setDemoModeAllowed(true);
  EXPECT_TRUE(sdk.isDemoModeInEffect());
  // Only the JSON boolean true counts; a number, a string or false leave demo mode off.
  for (const nlohmann::json& other : {nlohmann::json(1), nlohmann::json("true"), nlohmann::json(false)}) {
    defaults->set("isDemoMode", other);
    EXPECT_FALSE(sdk.isDemoModeInEffect()) << other;
  }
  defaults->set("isDemoMode", true);
  QuelloraSDK::resetForTesting();
  EXPECT_FALSE(sdk.isDemoModeInEffect());  // the permission is stored nowhere
}

// This test program links no service layer, so nothing installs the direct calls.
TEST_F(DemoModeTest, DirectCallsWithoutTheServiceLayerFail) {
  AppConstants::setApprovalRequestUrl("https://service.example");
  // Needs an approval URL so the call gets as far as the missing service layer.
  const auto pushed = sdk.sendApprovalRequest();
  EXPECT_FALSE(pushed.success);
  EXPECT_EQ(pushed.message, "Approval request failed: The service layer is not linked");
  EXPECT_THROW(sdk.ensureCertificateRegistered(), Error);
  // DemoModeTest does not reset AppConstants itself, so the URL set above is undone here.
  AppConstants::resetForTesting();
}

}  // namespace
}  // namespace Quellora
