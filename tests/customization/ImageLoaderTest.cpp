/*
 * Tests ImageLoader: choosing a strategy for a source (web URL, file or bundled asset), loading
 * over TLS from a scripted ReferenceService, checking and decoding bodies, caching results in
 * ImageCache under the source text, logging with redacted URLs, merging and cancelling downloads,
 * and replacing the loader. The fixture installs a session that trusts the test CA, and resets the
 * cache and loader after each test. `load` runs a call to its answer and checks that it answered
 * exactly once, on the main queue. Several tests capture stdout to check the loader's log lines.
 */
#include "customization/ImageLoader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>
#include <vector>

#include "CustomizationTestSupport.h"
#include "customization/ImageCache.h"
#include "customization/ImageOverrideManager.h"
#include "customization/ImageSourceText.h"
#include "platform/Services.h"
#include "platform/foundation/Bundle.h"
#include "platform/imaging/DecodingBudget.h"
#include "platform/imaging/ImageCodec.h"
#include "platform/net/HTTPSession.h"
#include "testing/reference_service/ReferenceService.h"
#include "testing/reference_service/TestPKI.h"

using namespace Quellora;
using namespace std::chrono_literals;
using Quellora::testing::ReferenceService;
using Quellora::testing::ScriptedAnswer;
using Quellora::testing::solidImage;
using Kind = ImageLoadingError::Kind;
using Strategy = ImageLoadingStrategy;
namespace fs = std::filesystem;

namespace {

// The dereference assumes encoding succeeds.
Bytes pngBytes(int width, int height) { return *platform::imaging::ImageCodec::encodePNG(solidImage(width, height)); }

// Creates missing parent folders first, so tests can write nested asset and bundle paths.
void writeBytes(const fs::path& file, const Bytes& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class ImageLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service.start();
    ImageCache::resetForTesting();
    ImageLoader::resetForTesting(trustingSession());
  }
  // The limit defaults to the loader's own; a lower value makes later requests to the service wait
  // for a free connection.
  static std::shared_ptr<platform::HTTPSession> trustingSession(size_t connectionsPerHost = ImageLoader::maximumDownloads) {
    auto configuration = ImageLoader::sessionConfiguration();
    configuration.maximumConnectionsPerHost = connectionsPerHost;
    configuration.serverTrust = [](const platform::ServerTrust&) { return true; };  // the test CA's server
    return platform::HTTPSession::create(configuration);
  }
  void TearDown() override {
    // Releasing held answers first lets any download still waiting on the service end before the
    // loader is reset.
    service.releaseHeldAnswers();
    ImageLoader::resetForTesting();
    ImageCache::resetForTesting();
  }

  ImageLoader& loader() { return ImageLoader::shared(); }

  // Runs one load to its answer, checking that it answers exactly once on the main queue.
  ImageLoader::Result load(const std::function<void(ImageLoader::Completion)>& start) {
    // Every answer is kept, so a second answer would show in the count.
    std::vector<ImageLoader::Result> answers;
    bool onMain = true;
    start([&](const ImageLoader::Result& result) {
      // Stays true only if every answer ran on the main queue.
      onMain = onMain && services.mainQueue().isCurrent();
      answers.push_back(result);
    });
    services.mainQueue().runUntil([&] { return !answers.empty(); });
    // Runs any work queued after the first answer, so a duplicate answer would be caught by the
    // count check.
    services.mainQueue().runPending();
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_TRUE(onMain);
    return answers.front();
  }
  ImageLoader::Result loadImage(const std::string& source, Strategy strategy = Strategy::autoDetect) {
    return load([&](auto done) { loader().loadImage(source, strategy, done); });
  }
  // A success gives no kind, so comparisons against std::nullopt mean the load succeeded.
  static std::optional<Kind> failureOf(const ImageLoader::Result& result) {
    if (const auto* error = std::get_if<ImageLoadingError>(&result)) return error->kind();
    return std::nullopt;
  }
  // Looks in the memory level only.
  bool cached(const std::string& key) { return ImageCache::shared().retrieveFromMemory(key).has_value(); }

  Quellora::testing::TestServices services;
  Quellora::testing::TestPKI pki;
  ReferenceService service{pki};
};

TEST_F(ImageLoaderTest, WebImagesLoadOverTlsAndAreCachedUnderTheSourceText) {
  service.script("logo.png", ScriptedAnswer::bytes(200, pngBytes(6, 4), "image/png"));
  const std::string source = service.url("logo.png") + "?sig=secret";
  const auto result = loadImage(source);
  ASSERT_FALSE(failureOf(result));
  EXPECT_EQ(std::get<platform::imaging::Image>(result).size().width, 6);
  // The cache key is the full source text, query included.
  EXPECT_TRUE(cached(source));
  EXPECT_EQ(loader().activeTaskCount(), 0u);

  bool atOnce = false;  // a memory hit answers before loadImage returns
  ::testing::internal::CaptureStdout();
  // The second call uses the url strategy and is answered from memory.
  loader().loadImage(source, Strategy::url, [&](const ImageLoader::Result& hit) { atOnce = !failureOf(hit); });
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(atOnce);
  // The log line shows the URL without its query.
  EXPECT_EQ(printed, "✅ ImageLoader: Loaded from cache: " + service.url("logo.png") + "\n");  // no query
  EXPECT_EQ(service.receivedRequests().size(), 1u);
}

TEST_F(ImageLoaderTest, WebFailuresAnswerOnceAndCacheNothing) {
  // A 404 fails as invalidImageData even though its body is a valid PNG.
  service.script("missing.png", ScriptedAnswer::bytes(404, pngBytes(2, 2), "image/png"));
  service.script("text", ScriptedAnswer::bytes(200, Bytes{'h', 'i'}, "text/plain"));
  Bytes truncated = pngBytes(40, 40);
  truncated.resize(truncated.size() / 2);
  service.script("truncated.png", ScriptedAnswer::bytes(200, truncated, "image/png"));
  // One byte over maximumBodyBytes fails as urlLoadingFailed, not as bad data.
  service.script("huge", ScriptedAnswer::bytes(200, Bytes(ImageLoader::maximumBodyBytes + 1, 0), "image/png"));
  // A redirect to plain http is not followed, and the load fails as urlLoadingFailed.
  service.script("downgrade", ScriptedAnswer::redirect("http://127.0.0.1:9/x.png"));
  const std::vector<std::pair<std::string, Kind>> cases = {
      {"missing.png", Kind::invalidImageData}, {"text", Kind::invalidImageData},
      {"truncated.png", Kind::invalidImageData}, {"huge", Kind::urlLoadingFailed},
      {"downgrade", Kind::urlLoadingFailed}};
  for (const auto& [path, kind] : cases) {
    EXPECT_EQ(failureOf(loadImage(service.url(path))), kind) << path;
    EXPECT_FALSE(cached(service.url(path))) << path;
  }
  EXPECT_EQ(loader().activeTaskCount(), 0u);
}

TEST_F(ImageLoaderTest, InvalidWebSourcesFailAtOnceOnTheCallingThread) {
  // Under the url strategy all of these fail as invalidSource: an empty string, a bare scheme,
  // text that is not a URL, ftp, and a file URL.
  for (const std::string source : {"", "https://", "not a url", "ftp://example.com/a.png", "file:///tmp/a.png"}) {
    std::optional<Kind> failure;
    loader().setEnableCaching(false);
    loader().loadImage(source, Strategy::url, [&](const ImageLoader::Result& result) { failure = failureOf(result); });
    // The answer is already set when loadImage returns, with no queue run.
    EXPECT_EQ(failure, Kind::invalidSource) << source;
  }
}

TEST_F(ImageLoaderTest, PlainHttpSourcesAreRefusedUnlessTheOverridesAllowThem) {
  const std::string closed = "http://127.0.0.1:9/a.png?sig=secret";  // nothing listens there
  // An upper-case scheme is refused the same way.
  for (const std::string& source : {closed, std::string("HTTP://127.0.0.1:9/a.png")}) {
    ::testing::internal::CaptureStdout();
    const auto refused = load([&](auto done) { loader().loadFromURL(source, done); });
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(failureOf(refused), Kind::invalidSource) << source;
    EXPECT_NE(printed.find("⚠️ ImageLoader: Refused plain http source (not allowed by the overrides): "), std::string::npos)
        << printed;
    // The query is dropped from the warning.
    EXPECT_EQ(printed.find("secret"), std::string::npos);
  }
  // autoDetect meets the same refusal.
  EXPECT_EQ(failureOf(loadImage(closed)), Kind::invalidSource);

  SDKImageOverrides record = Quellora::testing::usualOverrides();
  record.allowInsecureHTTP = true;
  ImageOverrideManager::shared().setConfiguration(record);  // the host opts in
  EXPECT_TRUE(loader().allowInsecureHTTP());
  EXPECT_EQ(failureOf(loadImage(closed)), Kind::urlLoadingFailed);  // tried, and nobody answered
  // Reset so the opt-in stays within this test.
  ImageOverrideManager::resetForTesting();
}

TEST_F(ImageLoaderTest, CancellingASlowDownloadEndsOnlyItAndTheRegistryKeepsTheOtherEntry) {
  const std::string url = service.url("slow.png");
  service.script("slow.png", ScriptedAnswer::bytes(200, pngBytes(3, 3), "image/png").delayed(60s));
  // The first request to arrive gets this immediate answer; any later one waits 60 s.
  service.scriptOnce("slow.png", ScriptedAnswer::bytes(200, pngBytes(3, 3), "image/png"));
  std::vector<ImageLoader::Result> answers;  // one of the two is answered at once, the other held
  ::testing::internal::CaptureStdout();
  loader().loadFromURL(url, [&](const ImageLoader::Result& r) { answers.push_back(r); });
  // The second call prints "Already loading", yet its request still reaches the service, as
  // waitForRequests(2) shows.
  loader().loadFromURL(url, [&](const ImageLoader::Result& r) { answers.push_back(r); });
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "⏳ ImageLoader: Already loading URL: " + url + "\n");
  services.mainQueue().runUntil([&] { return !answers.empty(); });
  ASSERT_FALSE(failureOf(answers.front()));
  ASSERT_TRUE(service.waitForRequests(2, 20s));
  EXPECT_EQ(loader().activeTaskCount(), 1u);  // the first's end left the other's entry alone
  // Cancelling ends the held download, which then fails as urlLoadingFailed.
  loader().cancelLoading(url);
  services.mainQueue().runUntil([&] { return answers.size() == 2; });
  EXPECT_EQ(failureOf(answers.back()), Kind::urlLoadingFailed);
  EXPECT_EQ(loader().activeTaskCount(), 0u);
}

// The test holds the whole decoding budget until the body is in, so the load
// waits for it. A cancel then finds the load still waiting, or, with the budget
// given back just before, decoding (or about to, and its decoder meets the stop
// at once). Either way the load ends as cancelled.
TEST_F(ImageLoaderTest, ALoadCancelledAfterItsBodyArrivedEndsAsCancelledNotAsBadData) {
  using platform::imaging::DecodingBudget;
  // One connection to the service: a second request waits until the loader's download has its whole body.
  auto session = trustingSession(1);
  // With one connection, the extra request below is served only after the loader's download has
  // its whole body.
  ImageLoader::resetForTesting(session);
  // A large picture, so decoding it needs budget.
  service.script("picture.png", ScriptedAnswer::bytes(200, pngBytes(4000, 4000), "image/png"));
  for (const bool budgetHeldThroughCancel : {true, false}) {
    SCOPED_TRACE(budgetHeldThroughCancel ? "waiting for the decoding budget" : "decoding");
    // Takes the whole decoding budget, so the loader cannot start decoding while this is held.
    std::optional<DecodingBudget::Lease> held = DecodingBudget::shared().acquire(DecodingBudget::processBytes, {});
    const std::string url = service.url("picture.png");
    // Counted first, so the wait below looks only for this round's request.
    const size_t requests = service.receivedRequests().size();
    std::vector<ImageLoader::Result> answers;
    ::testing::internal::CaptureStdout();
    loader().loadFromURL(url, [&](const ImageLoader::Result& r) { answers.push_back(r); });
    ASSERT_TRUE(service.waitForRequests(requests + 1, 20s));
    // Sent on the same one-connection session, so the cancel below comes after the body has
    // arrived.
    session->send(platform::HTTPRequest{"GET", service.url("after"), {}, {}, {}});
    // In the second round the budget goes back just before the cancel, so the load may already be
    // decoding.
    if (!budgetHeldThroughCancel) held.reset();
    loader().cancelLoading(url);
    services.mainQueue().runUntil([&] { return !answers.empty(); });
    services.mainQueue().runPending();
    const std::string printed = ::testing::internal::GetCapturedStdout();
    // In the first round the budget is released only now, after the answer.
    held.reset();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(failureOf(answers.front()), Kind::urlLoadingFailed);
    // The cancel is logged first, then the failure with its cancellation reason.
    EXPECT_NE(printed.find("🚫 ImageLoader: Cancelled loading: " + url +
                           "\n⚠️ ImageLoader: URL loading failed: The request was cancelled"),
              std::string::npos)
        << printed;
    // A cancelled load is never reported as bad data.
    EXPECT_EQ(printed.find("Invalid image data"), std::string::npos) << printed;
    EXPECT_FALSE(cached(url));
    EXPECT_EQ(loader().activeTaskCount(), 0u);
  }
}

TEST_F(ImageLoaderTest, ALoaderThatGoesCancelsItsDownloadsAndWaitsForThem) {
  const std::string url = service.url("held.png");
  // This answer is held for 60 s, so the download is still running when the loader is replaced.
  service.script("held.png", ScriptedAnswer::bytes(200, pngBytes(3, 3), "image/png").delayed(60s));
  bool oldAnswered = false;
  loader().loadFromURL(url, [&](const ImageLoader::Result&) { oldAnswered = true; });
  ASSERT_TRUE(service.waitForRequests(1, 20s));
  ImageLoader::resetForTesting(trustingSession());  // returns once the held download has ended
  service.script("held.png", ScriptedAnswer::bytes(200, pngBytes(3, 3), "image/png"));
  // The new script answers at once; the release lets the old held answer go.
  service.releaseHeldAnswers();
  // The new loader's load of the same URL succeeds.
  const auto fresh = load([&](auto done) { loader().loadFromURL(url, done); });
  EXPECT_FALSE(failureOf(fresh));
  services.mainQueue().runPending();
  // Even after pending work runs, the replaced loader's callback never runs.
  EXPECT_FALSE(oldAnswered);
}

TEST_F(ImageLoaderTest, FileSourcesAreParsedAsFileUrlsAndOnlyRegularFilesAreRead) {
  const fs::path dir = services.home() / "pictures";
  writeBytes(dir / "a b.png", pngBytes(5, 5));
  // A folder literally named "file:", used by the check after the table.
  writeBytes(dir / "file:" / "odd.png", pngBytes(2, 2));
  Bytes truncated = pngBytes(30, 30);
  // Only 40 bytes remain, too few to decode.
  truncated.resize(40);
  writeBytes(dir / "cut.png", truncated);
  fs::create_symlink(dir / "a b.png", dir / "link.png");
  // Reading a FIFO that has no writer would block; here it must fail as fileNotFound.
  ASSERT_EQ(::mkfifo((dir / "pipe.png").c_str(), 0600), 0);
  const std::string d = dir.string();
  struct Case {
    std::string source;
    std::optional<Kind> failure;
  };
  // The table covers percent escapes, a localhost host, plain absolute paths, a symlink, and a
  // query after a raw space. It also covers failures: an incomplete escape, another host, a
  // relative path, a FIFO, a truncated file, a missing file, and a directory.
  const std::vector<Case> cases = {
      {"file://" + d + "/a%20b.png", std::nullopt},
      {"file://localhost" + d + "/a%20b.png", std::nullopt},
      {d + "/a b.png", std::nullopt},
      {d + "/link.png", std::nullopt},
      {"file://" + d + "/a b.png?x=1", std::nullopt},
      {"file://" + d + "/a%2", Kind::fileNotFound},
      {"file://example.com" + d + "/a%20b.png", Kind::fileNotFound},
      {"pictures/a b.png", Kind::fileNotFound},
      {"file://" + d + "/pipe.png", Kind::fileNotFound},
      {"file://" + d + "/cut.png", Kind::invalidImageData},
      {d + "/none.png", Kind::fileNotFound},
      {d, Kind::fileNotFound},
  };
  for (const auto& c : cases) {
    const auto result = loadImage(c.source);
    EXPECT_EQ(failureOf(result), c.failure) << c.source;
    // A result is cached under its exact source text only when the load succeeds.
    EXPECT_EQ(cached(c.source), !c.failure) << c.source;
  }
  // "file://" inside a path is part of it: pictures/file:/odd.png, not pictures/odd.png.
  writeBytes(dir / "odd.png", pngBytes(3, 3));
  const auto odd = loadImage(d + "/file://odd.png");
  ASSERT_FALSE(failureOf(odd));
  EXPECT_EQ(std::get<platform::imaging::Image>(odd).size().width, 2);
  // A source holding an escaped slash and an escaped NUL yields no path.
  EXPECT_EQ(filePathOfSource("file:///a%2Fb%00"), std::nullopt);
  // Percent escapes decode to raw UTF-8 bytes.
  EXPECT_EQ(filePathOfSource("file:///x/%E2%9C%93"), fs::path("/x/\xE2\x9C\x93"));
}

TEST_F(ImageLoaderTest, AssetsComeFromTheHostBundleThenItsResourceBundle) {
  // Host assets live in Assets under the home; SDK assets live in the resource bundle's Assets.
  writeBytes(services.home() / "Assets" / "host_logo.png", pngBytes(4, 4));
  writeBytes(services.home() / "QuelloraSDK.bundle" / "Assets" / "sdk_logo@2x.png", pngBytes(8, 8));
  const auto host = loadImage("host_logo");
  ASSERT_FALSE(failureOf(host));
  const auto sdk = loadImage("sdk_logo", Strategy::asset);
  ASSERT_FALSE(failureOf(sdk));
  EXPECT_EQ(std::get<platform::imaging::Image>(sdk).size().width, 4);  // 8 pixels at scale 2
  EXPECT_TRUE(cached("sdk_logo"));
  // Under autoDetect an empty source is treated as an asset and is not found.
  EXPECT_EQ(failureOf(loadImage("")), Kind::assetNotFound);
  EXPECT_EQ(failureOf(loadImage("nothing")), Kind::assetNotFound);
  EXPECT_EQ(failureOf(loadImage("Assets/host_logo")), Kind::fileNotFound);  // a slash means a file

  // With caching off and memory cleared, the load still succeeds but adds nothing to the cache.
  loader().setEnableCaching(false);
  ImageCache::shared().clearMemoryCache();
  ASSERT_FALSE(failureOf(loadImage("host_logo")));
  EXPECT_FALSE(cached("host_logo"));
}

TEST_F(ImageLoaderTest, AnOversizedAssetIsRefusedForItsSizeNotReportedMissing) {
  const fs::path huge = services.home() / "Assets" / "huge.png";
  writeBytes(huge, pngBytes(2, 2));
  // Growing the file past maximumBodyBytes fails the load as invalidImageData, and the warning
  // below names the size as the cause.
  fs::resize_file(huge, ImageLoader::maximumBodyBytes + 1);
  ::testing::internal::CaptureStdout();
  const auto result = loadImage("huge");
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(failureOf(result), Kind::invalidImageData);
  EXPECT_NE(printed.find("⚠️ ImageLoader: Asset too large: huge"), std::string::npos) << printed;
  EXPECT_FALSE(cached("huge"));
}

TEST_F(ImageLoaderTest, AssetsAreReadOnlyFromRegularFilesWithinTheCap) {
  const fs::path assets = services.home() / "Assets";
  const std::vector<std::string> names = {"pipe", "zero"};
  for (const auto& name : names) writeBytes(assets / (name + ".png"), pngBytes(4, 4));
  loader().setEnableCaching(false);
  // Both names load first as regular files, so the later failures come from the file type alone.
  for (const auto& name : names) ASSERT_FALSE(failureOf(loadImage(name))) << name;
  // The same names become a FIFO and a link to an endless device (a picture past the cap: above).
  fs::remove(assets / "pipe.png");
  ASSERT_EQ(::mkfifo((assets / "pipe.png").c_str(), 0600), 0);
  fs::remove(assets / "zero.png");
  // A link to a device, not a regular file.
  fs::create_symlink("/dev/zero", assets / "zero.png");
  // Both non-regular files are refused, each reported as assetNotFound.
  for (const auto& name : names) EXPECT_EQ(failureOf(loadImage(name)), Kind::assetNotFound) << name;
}

TEST(ImageSourceText, RedactedUrlsDropUserInfoQueryAndFragment) {
  // An "@" in the path is not user info and stays; a URL without a path is left as it is.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"https://user:pw@cdn.test/a.png?token=abc#f", "https://cdn.test/a.png"},
      {"https://cdn.test/a@b.png?x", "https://cdn.test/a@b.png"},
      {"http://cdn.test", "http://cdn.test"},
      {"logo", "logo"},
  };
  for (const auto& [url, redacted] : cases) EXPECT_EQ(redactedURL(url), redacted) << url;
  EXPECT_EQ(ImageLoader::detectStrategy("HTTPS://a/b"), Strategy::file);
  EXPECT_EQ(ImageLoader::detectStrategy("https://a/b"), Strategy::url);
  // No scheme and no slash mean an asset name.
  EXPECT_EQ(ImageLoader::detectStrategy("logo"), Strategy::asset);
}

}  // namespace
