/*
 * Covers the Utilities helpers and nearby free functions: endpoint URLs built per service type
 * from AppConstants base URLs, the version string from the main bundle's info dictionary, and JSON
 * stringify with its rejection rules. It also covers the device id from the vendor identifier,
 * one-button alerts through a settable presenter, name resolution, date formatting and parsing by
 * pattern, and scaling of rects and points. The fixture sets TZ to UTC so date text is predictable
 * and resets AppConstants and the log before each test. It drains the main queue afterwards so
 * queued log work finishes while the test's services exist.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/Bundle.h"
#include "quellora/AppConstants.h"
#include "quellora/LogManager.h"
#include "sdk/DateFormat.h"
#include "sdk/Scaling.h"
#include "sdk/ServiceTypes.h"
#include "sdk/Utilities.h"
#include "testing/support/TestServices.h"

using namespace Quellora;

namespace {
class UtilitiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    AppConstants::resetForTesting();
    LogManager::resetForTesting();
  }
  void TearDown() override { services.drainMainQueue(); }

  void setHostInfo(nlohmann::json info) {
    // The main bundle is replaced with one rooted at the test home that holds only the given info
    // dictionary.
    platform::Services::current().setMainBundle(std::make_shared<const platform::Bundle>(services.home(), info));
  }

  Quellora::testing::TestServices services;
};

// Keeps a copy of every alert it is asked to present, so the test can inspect titles and actions
// afterwards.
class RecordingPresenter : public AlertPresenter {
 public:
  void present(const Alert& alert) override { shown.push_back(alert); }
  std::vector<Alert> shown;
};
}  // namespace

TEST_F(UtilitiesTest, EndpointTableForEveryService) {
  AppConstants::setAuthenticationBaseUrl("https://auth.example.com");
  AppConstants::setVerificationBaseUrl("https://verify.example.com");
  AppConstants::setApprovalRequestUrl("https://request.example.com");
  AppConstants::setApprovalResponseUrl("https://response.example.com");
  AppConstants::setLoadCertificateUrl("https://registration.example.com");
  // Rows follow the order of allServiceTypes. Several services share a base URL, and Approval's
  // URL is the response base followed by a bare slash.
  const std::pair<ServiceTypes, const char*> expected[] = {
      {ServiceTypes::Authentication, "https://auth.example.com/auth/api/auth"},
      {ServiceTypes::Verification, "https://verify.example.com/verifi/api/verification"},
      {ServiceTypes::ApprovalRequest, "https://request.example.com/ApprovalRequestTestingFunction"},
      {ServiceTypes::ApprovalResponse, "https://response.example.com/ApprovalResponseFunction"},
      {ServiceTypes::AuthenticationResponse, "https://response.example.com/AuthenticationResponseFunction"},
      {ServiceTypes::LoadCertificate, "https://registration.example.com/LoadCertificateFunction"},
      {ServiceTypes::FaceMeshUpload, "https://request.example.com/FaceMeshUploadFunction"},
      {ServiceTypes::OktaRegistration, "https://response.example.com/okta-registration"},
      {ServiceTypes::Approval, "https://response.example.com/"},
  };
  ASSERT_EQ(allServiceTypes().size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const auto& [type, url] = expected[i];
    EXPECT_EQ(allServiceTypes()[i], type);
    EXPECT_EQ(fromRawValue<ServiceTypes>(rawValue(type)), type);
    // Both environments give the same URL, so the environment does not enter into the result.
    for (Environment environment : {Environment::sandbox, Environment::Production}) {
      auto built = Utilities::buildEndpointURL(type, environment);
      ASSERT_TRUE(built) << url;
      EXPECT_EQ(built->absoluteString(), url);
    }
  }
  // A string that is not a raw value gives nothing, while the empty string maps to Approval.
  EXPECT_FALSE(fromRawValue<ServiceTypes>("Auth/api/auth"));
  EXPECT_EQ(fromRawValue<ServiceTypes>(""), ServiceTypes::Approval);

  AppConstants::setApprovalResponseUrl("https://other.example.com/");  // a trailing slash is kept
  // The base and the path are joined by a slash without collapsing an existing one, which gives
  // the double slash.
  EXPECT_EQ(Utilities::buildEndpointURL(ServiceTypes::OktaRegistration, Environment::qa)->absoluteString(),
            "https://other.example.com//okta-registration");
  // A space in the host keeps the URL from parsing, so the build returns nothing.
  AppConstants::setVerificationBaseUrl("https://bad host");
  EXPECT_FALSE(Utilities::buildEndpointURL(ServiceTypes::Verification, Environment::qa));
}

TEST_F(UtilitiesTest, VersionAndBuildNumber) {
  // Both keys give "short.build"; either key alone gives its own value; non-string values are
  // ignored, as if absent.
  const std::pair<nlohmann::json, const char*> cases[] = {
      {{{"CFBundleShortVersionString", "1.0"}, {"CFBundleVersion", "7"}}, "1.0.7"},
      {{{"CFBundleShortVersionString", "2.3"}}, "2.3"},
      {{{"CFBundleVersion", "41"}}, "41"},
      {{{"CFBundleShortVersionString", 2}, {"CFBundleVersion", 41}}, ""},
      {nlohmann::json::object(), ""},
  };
  for (const auto& [info, text] : cases) {
    setHostInfo(info);
    EXPECT_EQ(Utilities::versionAndBuildNumber(), text) << info.dump();
  }
}

TEST_F(UtilitiesTest, StringifyAcceptsObjectsAndArraysOfFiniteNumbersOnly) {
  const nlohmann::json object = {{"a", 1}};
  EXPECT_EQ(Utilities::stringify(object), R"({"a":1})");
  // The pretty form indents by two spaces and puts a space after each colon.
  EXPECT_EQ(Utilities::stringify(object, true), "{\n  \"a\": 1\n}");
  EXPECT_EQ(Utilities::stringify(nlohmann::json::array({1, "x", 0.5})), R"([1,"x",0.5])");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  // A top-level value must be an object or an array, and any NaN or infinity, however deeply
  // nested, rejects the whole value.
  const std::vector<nlohmann::json> rejected = {
      "text",
      3,
      {{"a", nan}},
      nlohmann::json::array({1, infinity}),
      {{"a", {{"b", nlohmann::json::array({-infinity})}}}},
  };
  std::vector<std::string> texts;
  ::testing::internal::CaptureStdout();
  for (const auto& value : rejected) {
    texts.push_back(Utilities::stringify(value));
    texts.push_back(Utilities::stringify(value, true));
  }
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(texts, std::vector<std::string>(2 * rejected.size(), ""));
  services.drainMainQueue();
  const auto logs = LogManager::shared().logs();
  // Each rejected call, pretty or not, adds one error entry from "Utilities" once the main queue
  // is drained.
  ASSERT_EQ(logs.size(), 2 * rejected.size());
  for (const auto& entry : logs) {
    EXPECT_EQ(entry.message, "/error");
    EXPECT_EQ(entry.source, "Utilities");
    EXPECT_EQ(entry.type, LogType::error);
  }
  // A string that is not UTF-8 is rejected as well, giving the empty string.
  EXPECT_EQ(Utilities::stringify(nlohmann::json::array({std::string("\xFF")})), "");  // not UTF-8
}

TEST_F(UtilitiesTest, DeviceIdComesFromTheVendorIdentifier) {
  // The expected text is the vendor identifier of the device that TestServices provides by
  // default.
  EXPECT_EQ(Utilities::getDeviceId(), "6F9619FF-8B86-4D11-B42D-00C04FC964FF");
  auto device = Quellora::testing::TestServices::testDevice();
  // Without a vendor identifier the id is the empty string, not an absent value.
  device.identifierForVendor.reset();
  services.setDevice(device);
  EXPECT_EQ(Utilities::getDeviceId(), "");
}

TEST_F(UtilitiesTest, AlertsHaveOneButtonAndNeedAPresenter) {
  Utilities::showAlertMessage("Nobody", "sees this");  // no presenter: nothing happens
  auto presenter = std::make_shared<RecordingPresenter>();
  Utilities::setAlertPresenter(presenter);
  Utilities::showAlertMessage("Title", "Message");
  // Passing true replaces the single "Ok" default button with a single "Cancel" button in cancel
  // style.
  Utilities::showAlertMessage("Title", "Message", true);
  // The presenter is cleared so later tests start without one.
  Utilities::setAlertPresenter(nullptr);
  ASSERT_EQ(presenter->shown.size(), 2u);
  ASSERT_EQ(presenter->shown[0].actions.size(), 1u);
  EXPECT_EQ(presenter->shown[0].actions[0].title, "Ok");
  EXPECT_EQ(presenter->shown[0].actions[0].style, Alert::Action::Style::defaultStyle);
  ASSERT_EQ(presenter->shown[1].actions.size(), 1u);
  EXPECT_EQ(presenter->shown[1].actions[0].title, "Cancel");
  EXPECT_EQ(presenter->shown[1].actions[0].style, Alert::Action::Style::cancel);
  EXPECT_EQ(presenter->shown[1].title, "Title");
  EXPECT_EQ(presenter->shown[1].message, "Message");
}

TEST_F(UtilitiesTest, ResolvesNumericAddressesAndFailsForUnknownNames) {
  // Numeric literals come back unchanged as the only address.
  EXPECT_EQ(Utilities::resolveDomainName("127.0.0.1"), (std::vector<std::string>{"127.0.0.1"}));
  EXPECT_EQ(Utilities::resolveDomainName("::1"), (std::vector<std::string>{"::1"}));
  // The ".invalid" top-level name is reserved never to resolve, so the lookup must fail.
  EXPECT_FALSE(Utilities::resolveDomainName("no-such-host.invalid"));
  EXPECT_FALSE(Utilities::resolveDomainName(""));
}

TEST_F(UtilitiesTest, DatesRoundTripThroughPatterns) {
  using namespace std::chrono;
  // A leap day in 2024 with milliseconds checks day validity and the SSS field together.
  const auto date = sys_days{year{2024} / February / 29} + 13h + 5min + 9s + 45ms;
  const std::pair<const char*, const char*> formats[] = {
      {"yyyy-MM-dd HH:mm:ss.SSS", "2024-02-29 13:05:09.045"},
      {"MMddyyyy", "02292024"},
      {"dd MMM yyyy", "29 Feb 2024"},
      {"EEEE, d MMMM yy 'at' h:mm a", "Thursday, 29 February 24 at 1:05 PM"},
  };
  for (const auto& [format, text] : formats) {
    EXPECT_EQ(convertDateToString(date, format), text) << format;
  }
  EXPECT_EQ(convertStringToDate("2024-02-29 13:05:09.045", "yyyy-MM-dd HH:mm:ss.SSS"), date);
  EXPECT_EQ(convertStringToDate("02292024", "MMddyyyy"), sys_days{year{2024} / February / 29});
  // Month names parse regardless of case.
  EXPECT_EQ(convertStringToDate("29 feb 2024", "dd MMM yyyy"), sys_days{year{2024} / February / 29});
  // A pattern with only a time gives that time on 1970-01-01, and 12:30 AM is thirty minutes past
  // midnight.
  EXPECT_EQ(convertStringToDate("12:30 AM", "hh:mm a"), sys_days{year{1970} / January / 1} + 30min);
}

TEST_F(UtilitiesTest, DatesThatDoNotMatchAreAbsent) {
  // Parsing is strict: no impossible days, two-digit fields where asked, the whole text must
  // match, only supported letters may appear, and the date must fit the clock's range.
  const std::pair<const char*, const char*> cases[] = {
      {"2023-02-29", "yyyy-MM-dd"},  // no such day
      {"2024-13-01", "yyyy-MM-dd"},
      {"2024-1-01", "yyyy-MM-dd"},   // MM wants two digits
      {"2024-01-01x", "yyyy-MM-dd"}, // trailing text
      {"2024/01/01", "yyyy-MM-dd"},
      {"", "yyyy"},
      {"2024", "yyyy 'unterminated"},
      {"2024", "YYYY"},  // unsupported letter
      {"1012-11-05", "yyyy-MM-dd"},  // before the clock's range
      {"9999-01-01", "yyyy-MM-dd"},  // after it
  };
  for (const auto& [text, format] : cases) EXPECT_FALSE(convertStringToDate(text, format)) << text << " / " << format;
  // A missing date gives no string.
  EXPECT_FALSE(convertDateToString(std::nullopt, "yyyy"));
}

TEST(Scaling, MultipliesComponentwise) {
  const platform::CGRect rect{{0.1, 0.2}, {0.5, 0.25}};
  // Origin and size scale by the same factors: 0.1 by 1000 gives 100, 0.2 by 2000 gives 400, 0.5
  // by 1000 gives 500 and 0.25 by 2000 gives 500.
  EXPECT_EQ(scaled(rect, {1000, 2000}), (platform::CGRect{{100, 400}, {500, 500}}));
  // Points scale the same way, and negative or larger-than-one inputs are not clamped: -0.5 by 10
  // gives -5.
  EXPECT_EQ(scaled(platform::CGPoint{-0.5, 2}, {10, 10}), (platform::CGPoint{-5, 20}));
}
