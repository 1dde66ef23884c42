/*
 * Sends requests through pools of lazily made CurlConnections, one pool per scheme, host and port.
 * send parses the URL into that key, and a LaneUse holds one lane for exactly the transfer:
 * acquire waits under mutex_ on laneFreed_ for a free lane or room for one, and release frees it
 * and wakes every waiter. invalidateAndCancel cancels each busy lane and makes waiting and later
 * sends fail as cancelled.
 */
#include "platform/net/HTTPSession.h"

#include <curl/curl.h>

#include <algorithm>

#include "platform/net/CurlConnection.h"
#include "platform/net/HTTPError.h"

namespace Quellora::platform {

namespace {
struct Target {
  std::string scheme;
  std::string key;   // scheme://host:port
  std::string host;  // without brackets
};

std::string urlPart(CURLU* url, CURLUPart part, unsigned flags = 0) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK || !text) return {};
  std::string value(text);
  curl_free(text);
  return value;
}

// The connection a URL needs; only absolute http and https URLs qualify.
Target targetOf(const std::string& text) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
  if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
    throw HTTPError(HTTPError::Kind::invalidURL, "\"" + text + "\"");
  std::string scheme = urlPart(url.get(), CURLUPART_SCHEME);
  std::string host = urlPart(url.get(), CURLUPART_HOST);
  if ((scheme != "http" && scheme != "https") || host.empty())
    throw HTTPError(HTTPError::Kind::invalidURL, "\"" + text + "\"");
  std::string port = urlPart(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  std::string key = scheme + "://" + host + ":" + port;
  if (host.size() > 1 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return {std::move(scheme), std::move(key), std::move(host)};
}

void initialiseCurl() {
  // A function-local static runs curl_global_init once, even under concurrent first calls, and
  // keeps the result, so a failed start fails every later call.
  static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (initialised != CURLE_OK) throw HTTPError(HTTPError::Kind::other, "libcurl cannot start", initialised);
}

std::chrono::milliseconds until(std::chrono::steady_clock::time_point deadline) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
}
}  // namespace

// Holds a lane for the length of one transfer.
class HTTPSession::LaneUse {
 public:
  LaneUse(HTTPSession& session, const Target& target, std::chrono::steady_clock::time_point deadline,
          std::stop_token cancellation)
      : session_(session), lane_(session.acquire(target.key, target.host, deadline, std::move(cancellation))) {}
  ~LaneUse() { session_.release(lane_); }
  LaneUse(const LaneUse&) = delete;
  LaneUse& operator=(const LaneUse&) = delete;
  CurlConnection& connection() { return *lane_.connection; }

 private:
  HTTPSession& session_;
  // Stays valid as more lanes are added, because each Lane is held by a unique_ptr and none is
  // ever erased.
  Lane& lane_;
};

std::shared_ptr<HTTPSession> HTTPSession::create(HTTPSessionConfiguration configuration) {
  initialiseCurl();
  return std::shared_ptr<HTTPSession>(new HTTPSession(std::move(configuration)));
}

HTTPSession::HTTPSession(HTTPSessionConfiguration configuration) : configuration_(std::move(configuration)) {}

HTTPSession::~HTTPSession() = default;

HTTPResponse HTTPSession::send(const HTTPRequest& request, std::stop_token cancellation) {
  auto keepAlive = shared_from_this();  // the session outlives its transfers
  Target target = targetOf(request.url);
  if (target.scheme != "https" && configuration_.onlyHTTPS())
    throw HTTPError(HTTPError::Kind::invalidURL,
                    "a session that judges the server or presents a client certificate sends only over https, not to \"" +
                        request.url + "\"");
  LaneUse lane(*this, target, std::chrono::steady_clock::now() + configuration_.resourceTimeout, cancellation);
  // Taken once the lane is held, so the wait for a lane does not shorten the transfer's overall
  // limit.
  const auto deadline = std::chrono::steady_clock::now() + configuration_.resourceTimeout;  // from the send
  CurlConnection& connection = lane.connection();
  // Registered after acquire has rearmed the connection, so an earlier stop runs the callback at
  // once; destroyed before lane, it cannot cancel a later transfer.
  std::stop_callback onStop(cancellation, [&connection] { connection.cancel(); });
  return connection.perform(request, request.timeout.value_or(configuration_.requestTimeout), until(deadline));
}

HTTPSession::Lane& HTTPSession::acquire(const std::string& key, const std::string& host,
                                        std::chrono::steady_clock::time_point deadline, std::stop_token cancellation) {
  std::unique_lock lock(mutex_);
  auto& lanes = lanes_[key];
  // A maximum of 0 is treated as 1.
  const size_t most = std::max<size_t>(configuration_.maximumConnectionsPerHost, 1);
  Lane* chosen = nullptr;
  const bool free = laneFreed_.wait_until(lock, cancellation, deadline, [&] {
    if (invalidated_) return true;
    chosen = nullptr;
    for (auto& lane : lanes) {
      // Prefers a free lane with an open connection: with free lanes A (none) then B (open), A is
      // picked and then replaced by B.
      if (!lane->busy && (!chosen || !chosen->connection)) chosen = lane.get();  // an open one first
    }
    return chosen || lanes.size() < most;
  });
  // Invalidation and cancellation are checked first, so they win over a deadline that passed at
  // the same moment.
  if (invalidated_) throw HTTPError(HTTPError::Kind::cancelled, "the session was invalidated");
  if (cancellation.stop_requested()) throw HTTPError(HTTPError::Kind::cancelled, "the request was cancelled");
  if (!free) throw HTTPError(HTTPError::Kind::timedOut, "waited too long for a connection to " + key);
  if (!chosen) chosen = lanes.emplace_back(std::make_unique<Lane>()).get();
  // A connection is made before its lane turns busy, so every busy lane has one, which
  // invalidateAndCancel relies on.
  if (!chosen->connection) chosen->connection = std::make_unique<CurlConnection>(host, configuration_);
  chosen->busy = true;
  chosen->connection->rearm();
  return *chosen;
}

void HTTPSession::release(Lane& lane) {
  {
    std::lock_guard lock(mutex_);
    lane.busy = false;
  }
  // notify_all because waiters for every host share this one condition variable, and a woken
  // waiter for another host would not pass the wake on.
  laneFreed_.notify_all();
}

void HTTPSession::invalidateAndCancel() {
  {
    std::lock_guard lock(mutex_);
    invalidated_ = true;
    for (auto& [key, lanes] : lanes_) {
      for (auto& lane : lanes) {
        if (lane->busy) lane->connection->cancel();
      }
    }
  }
  laneFreed_.notify_all();
}

bool HTTPSession::isInvalidated() const {
  std::lock_guard lock(mutex_);
  return invalidated_;
}

}  // namespace Quellora::platform
