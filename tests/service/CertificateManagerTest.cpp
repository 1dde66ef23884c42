/*
 * Tests CertificateManager's enrolment: generating a key and CSR, posting them to the registration
 * path, and storing the returned certificate with its key in the keychain only when the reply is
 * usable. The fixture supplies a reference service and a manual clock on which retry waits are
 * timed, so tests advance time by hand. Tests that enrol on another thread first wait for the run
 * to block on that clock. Keychain helpers check that a run leaves either one key with one
 * matching certificate item, or nothing. Overlapping runs, renewals, cancellation and process exit
 * are covered, together with what each logs.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/Services.h"
#include "platform/Task.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/ManualClock.h"
#include "platform/keychain/KeychainStore.h"
#include "quellora/QuelloraSDK.h"
#include "service/APIError.h"
#include "service/APIManager.h"
#include "service/CertError.h"
#include "service/CertificateManager.h"
#include "service/HostResponse.h"
#include "service/LogRedaction.h"
#include "service/ServiceTransportStartUp.h"
#include "service/TLSSessionManager.h"
#include "testing/reference_service/ScriptedAnswer.h"
#include "testing/reference_service/TestCredential.h"
#include "tests/service/EnrolmentFixture.h"

namespace Quellora {
namespace {

using testing::ScriptedAnswer;
using namespace std::chrono_literals;

constexpr auto kWait = std::chrono::seconds(20);
const std::string kDeviceId = "6F9619FF-8B86-4D11-B42D-00C04FC964FF";  // the test device's vendor identifier

class CertificateManagerTest : public testing::EnrolmentFixture {
 protected:
  // Scripts the answer first, then makes a mutual-TLS call with the stored identity and a fixed
  // deviceId body.
  HostResponse mutualTLSCall() {
    service->script(kMutualPath, ScriptedAnswer::json(200, R"({"statusCode":1})"));
    return APIManager().makeRequest<HostResponse>(url(kMutualPath), {{"deviceId", kDeviceId}}, true, false);
  }

  // The one key and the one certificate item are a pair, and the item holds the stored bytes.
  void expectOneConsistentIdentity() {
    const auto keys = storedKeys();
    const auto certificates = storedCertificateItems();
    ASSERT_EQ(keys.size(), 1u);
    ASSERT_EQ(certificates.size(), 1u);
    // The key's application label equals the certificate item's public-key hash; this is what
    // pairs the two.
    EXPECT_EQ(keys[0].attributes.applicationLabel, certificates[0].attributes.publicKeyHash);
    EXPECT_EQ(storedCertificateBytes(), certificates[0].data);
    // The reload must succeed, meaning the stored pair forms a usable identity.
    EXPECT_TRUE(TLSSessionManager::shared().clearAndReloadIdentity());
  }

  // A registration reply with a certificate from the right authority, for a key the kit never made.
  std::string certificateForAnotherKey() const {
    // Issued by the right PKI for the same device id, but for a key the enrolment never generated,
    // so only the key check can reject it.
    const auto credential = pki.issueClientCertificate(kDeviceId);
    const std::string pem = testing::TestCredential::certificatePEM(credential.leaf());
    return nlohmann::json{{"statusCode", 200}, {"message", "ok"}, {"certificate", pem}}.dump();
  }

  // Runs an enrolment on another thread.
  static std::future<void> enrolInBackground() {
    return std::async(std::launch::async, [] { CertificateManager::shared().checkAndGenerateCertificate(); });
  }
};

TEST_F(CertificateManagerTest, AFreshEnrolmentStoresAMatchingCertificateAndKeyForMutualTLS) {
  CertificateManager::shared().checkAndGenerateCertificate();

  const auto registrations = requestsTo(kLoadCertificate);
  ASSERT_EQ(registrations.size(), 1u);
  // Registration goes out without a client certificate, since none exists yet.
  EXPECT_FALSE(registrations[0].clientCertificatePresented);
  const auto body = nlohmann::json::parse(registrations[0].body);
  EXPECT_EQ(body["deviceId"], kDeviceId);
  // The CSR is sent PEM-encoded inside the JSON body.
  EXPECT_TRUE(body["csr"].get<std::string>().starts_with("-----BEGIN CERTIFICATE REQUEST-----\n"));
  EXPECT_TRUE(CertificateManager::shared().hasCertificate());
  expectOneConsistentIdentity();

  EXPECT_EQ(mutualTLSCall().statusCode, 1);
  const auto calls = requestsTo(kMutualPath);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0].clientCertificatePresented);
  // The issued certificate's subject carries the device id as CN plus the fixed organisation
  // fields. They are checked as substrings, so their order does not matter.
  for (const std::string& part : {"CN=" + kDeviceId, std::string("OU=Development"), std::string("O=Quellora"), std::string("C=US")}) {
    EXPECT_NE(calls[0].clientSubject.find(part), std::string::npos) << calls[0].clientSubject;
  }
  EXPECT_EQ(countLogged("🔐 CERTIFICATE GENERATION COMPLETE"), 1u);
  // The kit's log names the device by a truncated id only.
  EXPECT_EQ(countLogged("🔐 Device ID: " + truncatedId(kDeviceId)), 1u);
  for (const std::string& message : logMessages()) EXPECT_EQ(message.find(kDeviceId), std::string::npos) << message;
}

TEST_F(CertificateManagerTest, AStoredCertificateAndKeyAreReusedWithoutTraffic) {
  storeClientIdentity();
  const auto before = storedCertificateBytes();

  CertificateManager::shared().checkAndGenerateCertificate();

  // With both pieces stored, no registration is sent and the stored bytes stay untouched.
  EXPECT_TRUE(service->receivedRequests().empty());
  EXPECT_EQ(storedCertificateBytes(), before);
  EXPECT_EQ(countLogged("🔐 No generation needed"), 1u);
}

TEST_F(CertificateManagerTest, CertificateBytesWithoutTheirKeyAreReplacedByANewEnrolment) {
  storeClientIdentity();
  const auto before = storedCertificateBytes();
  // Only the keys are removed, by their tags, so the certificate item is left without its key.
  for (const auto& key : storedKeys()) {
    platform::KeychainQuery query;
    query.itemClass = platform::KeychainItemClass::key;
    query.match.applicationTag = key.attributes.applicationTag;
    platform::Services::current().keychain()->remove(query);
  }

  CertificateManager::shared().checkAndGenerateCertificate();

  EXPECT_EQ(requestsTo(kLoadCertificate).size(), 1u);
  EXPECT_NE(storedCertificateBytes(), before);
  EXPECT_EQ(countLogged("🔐 ⚠️ Certificate exists but private key missing for Sandbox - regenerating"), 1u);
  expectOneConsistentIdentity();
}

TEST_F(CertificateManagerTest, GatewayTimeoutsAreRetriedAfter2_4_8And16Seconds) {
  // The first four registration answers are 504s, and the fifth attempt succeeds.
  service->answerGatewayTimeout(kLoadCertificate, 4);
  auto run = enrolInBackground();

  // Worked case: after the first 504 the run waits 2 s. Advancing 1 s must leave that timer
  // pending, and the last 1 s releases attempt 2. The waits then double to 4, 8 and 16 s.
  for (const int seconds : {2, 4, 8, 16}) {
    ASSERT_TRUE(waitForClockWait());
    const size_t sent = requestsTo(kLoadCertificate).size();
    // One second short of the wait, the timer must still be pending, which shows the delay is not
    // shorter.
    clock().advance(std::chrono::seconds(seconds - 1));
    EXPECT_EQ(clock().pendingTimers(), 1u) << "the wait after " << sent << " attempts ended before " << seconds << " s";
    clock().advance(1s);
    // The completed wait must lead to the next registration.
    ASSERT_TRUE(service->waitForRequests(sent + 1, kWait));
  }
  ASSERT_EQ(run.wait_for(kWait), std::future_status::ready);
  run.get();
  EXPECT_EQ(requestsTo(kLoadCertificate).size(), 5u);
  EXPECT_EQ(countLogged("Certificate loaded successfully on attempt 5"), 1u);
  EXPECT_EQ(countLogged("Attempt 4 timed out, waiting 16 seconds before retry..."), 1u);
  expectOneConsistentIdentity();
}

TEST_F(CertificateManagerTest, FiveGatewayTimeoutsEndTheEnrolmentWithNothingStored) {
  // Six time-outs are scripted, but only five attempts are made.
  service->answerGatewayTimeout(kLoadCertificate, 6);
  auto run = enrolInBackground();

  for (const int seconds : {2, 4, 8, 16}) {
    ASSERT_TRUE(waitForClockWait());
    clock().advance(std::chrono::seconds(seconds));
  }
  ASSERT_EQ(run.wait_for(kWait), std::future_status::ready);
  try {
    run.get();
    ADD_FAILURE() << "enrolled after five time-outs";
  } catch (const APIError& error) {
    EXPECT_EQ(error.kind(), APIError::Kind::networkError);
    EXPECT_NE(std::string(error.what()).find("Timeout error 504"), std::string::npos) << error.what();
  }
  EXPECT_EQ(requestsTo(kLoadCertificate).size(), 5u);
  // No retry timer is left after the last attempt.
  EXPECT_EQ(clock().pendingTimers(), 0u);
  EXPECT_EQ(countLogged("All certificate load retry attempts exhausted"), 1u);
  EXPECT_FALSE(CertificateManager::shared().hasCertificate());
  // The key generated for the failed run is not left in the keychain.
  EXPECT_TRUE(storedKeys().empty());
}

// Configure enrols in a task. Cancelling that task (the process exiting cancels
// its running tasks) ends the registration request in flight, or the wait before
// its retry, at once; nothing is stored and nothing is sent again.
TEST_F(CertificateManagerTest, CancellingTheEnrollingTaskEndsItsRequestOrItsRetryWait) {
  const struct {
    const char* name;
    ScriptedAnswer firstReply;
    bool cancelWhileWaitingToRetry;  // else while the request waits for its reply
  } cases[] = {
      {"a reply held by the service", ScriptedAnswer::json(500, R"({"message":"down"})").delayed(10min), false},
      {"a gateway time-out", ScriptedAnswer::json(504, R"({"message":"timeout"})"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = requestsTo(kLoadCertificate).size();
    service->scriptOnce(kLoadCertificate, c.firstReply);
    const auto task = platform::Task::run([] { CertificateManager::shared().checkAndGenerateCertificate(); });
    if (c.cancelWhileWaitingToRetry) {
      // The run is now blocked on the manual clock, waiting to retry.
      ASSERT_TRUE(waitForClockWait());
    } else {
      ASSERT_TRUE(service->waitForRequests(before + 1, kWait));
    }

    task.cancel();
    // A bounded wait, so a run that ignores the cancellation fails the test instead of hanging it.
    const bool ended = task.waitUntil(std::chrono::steady_clock::now() + kWait);
    EXPECT_TRUE(ended) << "the enrolment went on after its task was cancelled";
    if (!ended) {  // lets it end
      service->releaseHeldAnswers();
      clock().advance(2s);
    }
    try {
      task.wait();
      ADD_FAILURE() << "enrolled";
    } catch (const APIError& error) {
      EXPECT_EQ(error.kind(), APIError::Kind::requestCancelled) << error.what();
    }
    // Exactly one request is sent: cancellation must not trigger a retry.
    EXPECT_EQ(requestsTo(kLoadCertificate).size(), before + 1) << "sent again";
    EXPECT_EQ(clock().pendingTimers(), 0u);
    EXPECT_FALSE(CertificateManager::shared().hasCertificate());
    EXPECT_TRUE(storedKeys().empty());
  }
}

// Exiting while configure's enrolment waits for its registration reply cancels it; the
// request's end is logged as a cancellation at exit, never as an error.
TEST_F(CertificateManagerTest, AnExitDuringTheEnrolmentLogsItsCancellationNotAnError) {
  // The threadsafe style re-executes the test binary for the death test, so the child starts
  // without the parent's running threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In the child, alarm ends it if it hangs, and console lines go to stderr, where the matchers
  // read them. std::exit runs while the registration reply is held for an hour, so the request is
  // in flight at exit. No ERROR line may mention the cancellation.
  EXPECT_EXIT(
      {
        alarm(60);
        platform::setConsoleSink([](std::string_view line) { std::fprintf(stderr, "%.*s\n", int(line.size()), line.data()); });
        service->script(kLoadCertificate, ScriptedAnswer::json(500, R"({"message":"down"})").delayed(1h));
        ServiceTransportStartUp().startCertificateEnrolment();
        if (!service->waitForRequests(1, kWait)) std::abort();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      ::testing::AllOf(::testing::HasSubstr("\u2139\uFE0F INFO, [APIManager] Load Certificate request was cancelled at exit\n"),
                       ::testing::Not(::testing::ContainsRegex("ERROR[^\n]*cancelled"))));
}

TEST_F(CertificateManagerTest, ReplyFailuresStoreNothing) {
  struct Case {
    const char* name;
    ScriptedAnswer answer;
    std::optional<CertError::Kind> certError;  // else an APIError with this HTTP status
    int64_t httpStatus;
    bool unconvertible = false;  // the text holds no DER to convert
  };
  // Wraps a certificate text in a 200 registration reply envelope.
  const auto reply = [](const std::string& certificate) {
    return ScriptedAnswer::lambda(
        200, nlohmann::json{{"statusCode", 200}, {"message", "ok"}, {"certificate", certificate}}.dump());
  };
  const std::string foreign = certificateForAnotherKey();
  // Each case fails at a different point: key match, empty text, PEM framing, base64, or HTTP
  // status. Only the three rows marked unconvertible should log the PEM-to-DER conversion failure.
  const Case cases[] = {
      {"a certificate for another key", ScriptedAnswer::lambda(200, foreign), CertError::Kind::invalidCertificate, 0},
      {"empty certificate", reply(""), CertError::Kind::registrationFailed, 0},
      {"no certificate in the PEM", reply("-----BEGIN CERTIFICATE-----\nMIIBAA==\n-----END CERTIFICATE-----"),
       CertError::Kind::invalidCertificate, 0},
      {"no END line", reply("-----BEGIN CERTIFICATE-----\nMIIBAA==\n"), CertError::Kind::invalidCertificate, 0, true},
      {"no BEGIN line", reply("MIIBAA==\n-----END CERTIFICATE-----"), CertError::Kind::invalidCertificate, 0, true},
      {"bad base64", reply("-----BEGIN CERTIFICATE-----\nMII*AA==\n-----END CERTIFICATE-----"),
       CertError::Kind::invalidCertificate, 0, true},
      {"server error", ScriptedAnswer::json(500, R"({"message":"down"})"), std::nullopt, 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = requestsTo(kLoadCertificate).size();
    // Counts are taken before each case, since the log accumulates across cases.
    const size_t unconverted = countLogged("Failed to convert leaf cert from PEM to DER");
    service->scriptOnce(kLoadCertificate, c.answer);
    try {
      CertificateManager::shared().checkAndGenerateCertificate();
      ADD_FAILURE() << "enrolled";
    } catch (const CertError& error) {
      EXPECT_EQ(error.kind(), c.certError);
    } catch (const APIError& error) {
      EXPECT_FALSE(c.certError);
      EXPECT_EQ(error.status(), c.httpStatus);
    }
    // None of these failures is retried, unlike a 504.
    EXPECT_EQ(requestsTo(kLoadCertificate).size(), before + 1) << "no retry";
    EXPECT_EQ(countLogged("Failed to convert leaf cert from PEM to DER"), unconverted + (c.unconvertible ? 1 : 0));
    EXPECT_FALSE(CertificateManager::shared().hasCertificate());
    // The key made for the failed run is removed as well.
    EXPECT_TRUE(storedKeys().empty());
    EXPECT_TRUE(storedCertificateItems().empty());
  }
}

// A renewal replaces what is stored only with a certificate of the key made
// for it that is valid on the services' clock; any other keeps the old one.
TEST_F(CertificateManagerTest, ARenewalStoresOnlyAMatchingCertificateValidNow) {
  storeClientIdentity();
  const auto stored = storedCertificateBytes();
  // The cases move the services' clock, not the certificate: 31 days later it has expired, and 2
  // hours earlier it is not yet valid.
  const auto realNow = std::chrono::system_clock::now();
  const std::string foreign = certificateForAnotherKey();
  const struct {
    const char* name;
    std::optional<ScriptedAnswer> answer;  // else the service signs the request
    std::chrono::system_clock::time_point now;
    const char* problem;
  } cases[] = {
      {"another key", ScriptedAnswer::lambda(200, foreign), realNow, "it does not certify the generated key"},
      {"expired on the services' clock", std::nullopt, realNow + std::chrono::days(31), "it has expired"},
      {"not yet valid on the services' clock", std::nullopt, realNow - 2h, "it is not valid yet"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces the services' clock for this case, so the renewal's validity check sees the case's
    // time.
    platform::Services::current().setClock(std::make_shared<platform::ManualClock>(c.now));
    if (c.answer) service->scriptOnce(kLoadCertificate, *c.answer);
    try {
      CertificateManager::shared().renewCertificate();
      ADD_FAILURE() << "stored";
    } catch (const CertError& error) {
      EXPECT_EQ(error.kind(), CertError::Kind::invalidCertificate);
    }
    EXPECT_EQ(countLogged(std::string("Refused the issued certificate: ") + c.problem), 1u);
    EXPECT_EQ(storedCertificateBytes(), stored);
    EXPECT_EQ(storedKeys().size(), 1u);
  }
  // Every refused renewal still made its one registration.
  EXPECT_EQ(requestsTo(kLoadCertificate).size(), 3u);

  // Back on real time, the certificate signed by the service is accepted and replaces the stored
  // one.
  platform::Services::current().setClock(std::make_shared<platform::ManualClock>(realNow));
  CertificateManager::shared().renewCertificate();
  EXPECT_NE(storedCertificateBytes(), stored);
  expectOneConsistentIdentity();
}

// Two overlapping enrolments (configure's background run and one a
// verification waits for) must not leave a certificate of one run with the
// key of the other: the second waits for the first and shares its outcome.
TEST_F(CertificateManagerTest, ConcurrentEnrolmentsEndWithOneConsistentIdentity) {
  // One 504 puts the first run into its 2 s retry wait, which leaves a window for the second run
  // to start.
  service->answerGatewayTimeout(kLoadCertificate, 1);
  auto first = enrolInBackground();
  ASSERT_TRUE(waitForClockWait());  // the first run waits to retry

  auto second = enrolInBackground();
  const auto limit = std::chrono::steady_clock::now() + kWait;
  // Polls the log until the second run reports that it is waiting.
  while (countLogged("🔐 Enrolment already running for Sandbox - waiting for it") == 0) {
    ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the second enrolment did not wait";
    std::this_thread::sleep_for(1ms);
  }
  // The second run is still blocked and has sent nothing of its own.
  EXPECT_EQ(second.wait_for(10ms), std::future_status::timeout);
  EXPECT_EQ(requestsTo(kLoadCertificate).size(), 1u);

  clock().advance(2s);
  ASSERT_EQ(first.wait_for(kWait), std::future_status::ready);
  ASSERT_EQ(second.wait_for(kWait), std::future_status::ready);
  first.get();
  second.get();
  EXPECT_EQ(requestsTo(kLoadCertificate).size(), 2u);  // the time-out and one registration
  expectOneConsistentIdentity();
  EXPECT_EQ(mutualTLSCall().statusCode, 1);
}

// A renewal that finds a first enrolment going waits for it, then still
// enrols for a certificate of its own: the one it was refused is not reused.
TEST_F(CertificateManagerTest, ARenewalWaitsForAnEnrolmentGoingAndThenEnrolsItself) {
  service->answerGatewayTimeout(kLoadCertificate, 1);
  auto first = enrolInBackground();
  ASSERT_TRUE(waitForClockWait());  // the first run waits to retry

  // Unlike a second enrolment, the renewal does not take the first run's outcome as its own.
  auto renewal = std::async(std::launch::async, [] { CertificateManager::shared().renewCertificate(); });
  const auto limit = std::chrono::steady_clock::now() + kWait;
  while (countLogged("🔐 Enrolment already running for Sandbox - waiting for it") == 0) {
    ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the renewal did not wait";
    std::this_thread::sleep_for(1ms);
  }
  clock().advance(2s);
  ASSERT_EQ(first.wait_for(kWait), std::future_status::ready);
  first.get();
  ASSERT_EQ(renewal.wait_for(kWait), std::future_status::ready);
  renewal.get();

  EXPECT_EQ(requestsTo(kLoadCertificate).size(), 3u);  // the time-out and one registration per run
  // Both runs log a completed generation.
  EXPECT_EQ(countLogged("🔐 CERTIFICATE GENERATION COMPLETE"), 2u);
  expectOneConsistentIdentity();
}

// The start in the background prints a failure as its case with the payload.
TEST_F(CertificateManagerTest, AFailedBackgroundStartPrintsTheErrorsCase) {
  const struct {
    ScriptedAnswer answer;
    const char* printed;
  } cases[] = {
      {ScriptedAnswer::json(500, R"({"message":"down"})"), "httpError(500)"},
      {ScriptedAnswer::lambda(200, R"({"statusCode":200,"message":"ok","certificate":""})"), "registrationFailed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.printed);
    const std::string prefix = "[CertificateManager] Error generating certificate: ";
    std::mutex mutex;
    std::condition_variable printed;
    std::optional<std::string> line;
    // Only lines with the prefix are kept, and the condition variable wakes the test when the
    // background start prints.
    const auto before = platform::setConsoleSink([&](std::string_view text) {
      if (!text.starts_with(prefix)) return;
      std::lock_guard lock(mutex);
      line = std::string(text);
      printed.notify_all();
    });
    service->scriptOnce(kLoadCertificate, c.answer);
    // The run happens in the background, so the test waits for the printed line rather than for
    // this call.
    CertificateManager::shared().generateCertificate();
    {
      std::unique_lock lock(mutex);
      printed.wait_for(lock, kWait, [&] { return line.has_value(); });
    }
    // The earlier sink is restored before comparing, because the lambda refers to this iteration's
    // locals.
    platform::setConsoleSink(before);
    EXPECT_EQ(line, prefix + c.printed);
  }
}

TEST_F(CertificateManagerTest, RemovingDeletesTheEnvironmentsItemsAndNothingStoredIsNoFailure) {
  CertificateManager::shared().checkAndGenerateCertificate();
  // A qa identity is stored alongside the one the enrolment made, so the scope of the removal can
  // be seen.
  storeClientIdentity(Environment::qa);

  CertificateManager::shared().removeCertificate();

  EXPECT_FALSE(CertificateManager::shared().hasCertificate());
  EXPECT_TRUE(storedKeys().empty());
  EXPECT_TRUE(storedCertificateItems().empty());
  // A second removal, with nothing stored, must not throw.
  EXPECT_NO_THROW(CertificateManager::shared().removeCertificate());
  // Reconfiguring for qa makes hasCertificate look at qa's items.
  QuelloraSDK::shared().configure(Environment::qa, service->baseURL(), "", service->registrationBaseURL(), "", 1, 2, true);
  EXPECT_TRUE(CertificateManager::shared().hasCertificate()) << "another environment's items stay";

  // clearAllCredentials also removes the qa items that removeCertificate left in place.
  CertificateManager::shared().clearAllCredentials();
  EXPECT_FALSE(CertificateManager::shared().hasCertificate());
}

}  // namespace
}  // namespace Quellora
