/*
 * Runs one HTTP transfer at a time on a libcurl easy handle, driven through a multi handle that
 * caches one connection. perform calls configure, which resets the handle and sets every option
 * again, pointing the callbacks at a per-call Transfer whose Reply gathers headers and body. It
 * then adds the handle, lets run pump it until it ends or cancel() wakes it, and turns the result
 * into an HTTPResponse or an HTTPError. The shared TLSContext sets up each handshake, is reset
 * before each transfer and is read by curlFailure.
 */
#include "platform/net/CurlConnection.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>

#include "platform/foundation/TrimmedText.h"
#include "platform/net/CurlFailure.h"
#include "platform/net/HTTPError.h"

namespace Quellora::platform {

namespace {
CURL* easyOf(void* handle) { return static_cast<CURL*>(handle); }
CURLM* multiOf(void* handle) { return static_cast<CURLM*>(handle); }

// True for a non-empty run of token characters, so "GET" passes and "" or "GE T" fails; it guards
// both methods and header names.
bool isToken(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](unsigned char c) {
    return std::isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
  });
}

// Rejects CR, LF and NUL, which would end a header line early or cut the C string; an empty value
// passes.
bool isFieldValue(std::string_view text) {
  return std::ranges::none_of(text, [](unsigned char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

std::string trimmed(std::string_view text) { return std::string(platform::trimmed(text, " \t\r\n")); }

// What has come of the reply so far.
struct Reply {
  HTTPResponse response;
  // Set by the first status line; curlFailure uses it to tell a connection that broke before any
  // reply from one cut off mid-reply.
  bool started = false;
  std::optional<size_t> maximumBody;
  // perform checks this before the result code, because libcurl reports the refused chunk as a
  // write failure of its own.
  bool tooLarge = false;
};

// libcurl's callbacks must not throw: a returned 0 ends the transfer instead.
size_t collectBody(char* data, size_t size, size_t count, void* reply) noexcept {
  try {
    auto& into = *static_cast<Reply*>(reply);
    auto& body = into.response.body;
    // body.size() never exceeds the cap, so the subtraction cannot wrap: with a cap of 10, 8 bytes
    // held and a 3-byte chunk, 3 > 2 and the transfer stops.
    if (into.maximumBody && size * count > *into.maximumBody - body.size()) {
      into.tooLarge = true;
      return 0;
    }
    body.insert(body.end(), data, data + size * count);
    return size * count;
  } catch (...) {
    return 0;
  }
}

// One header line: a status line starts a new reply (after 1xx), a field is kept.
size_t collectHeader(char* data, size_t size, size_t count, void* into) noexcept {
  try {
    std::string_view line(data, size * count);
    auto* reply = static_cast<Reply*>(into);
    auto& headers = reply->response.headers;
    // A later status line (after a 1xx reply or a followed redirect) drops the fields gathered so
    // far, so only the final reply's headers remain.
    if (line.starts_with("HTTP/")) {
      reply->started = true;
      headers.clear();
    } else if (auto colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
      headers.emplace_back(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
    }
    return size * count;
  } catch (...) {
    return 0;
  }
}

// libcurl calls this for each new connection with &tls_ as context; a refusal fails the handshake
// as a certificate problem, and an exception must not cross into libcurl.
CURLcode setUpTLS(CURL*, void* sslContext, void* context) noexcept {
  try {
    const auto& tls = *static_cast<std::shared_ptr<TLSContext>*>(context);
    return TLSContext::install(sslContext, tls) ? CURLE_OK : CURLE_SSL_CERTPROBLEM;
  } catch (...) {
    return CURLE_OUT_OF_MEMORY;
  }
}

// 1500 ms gives 2 seconds, 1000 ms gives 1, and 0 ms gives 1 rather than 0.
long wholeSecondsAtLeastOne(std::chrono::milliseconds duration) {
  return std::max<long>(1, static_cast<long>((duration.count() + 999) / 1000));
}

void check(CURLcode code) {
  if (code != CURLE_OK) throw HTTPError(HTTPError::Kind::other, curl_easy_strerror(code), code);
}
}  // namespace

// Holds everything libcurl points into during one perform; perform removes the handle before this
// goes out of scope.
struct CurlConnection::Transfer {
  Reply reply;
  curl_slist* headers = nullptr;
  char errorText[CURL_ERROR_SIZE] = {};
  ~Transfer() { curl_slist_free_all(headers); }
};

CurlConnection::CurlConnection(std::string host, const HTTPSessionConfiguration& configuration)
    : easy_(curl_easy_init()),
      multi_(curl_multi_init()),
      tls_(std::make_shared<TLSContext>(std::move(host), configuration.clientIdentity, configuration.serverTrust,
                                        configuration.clientCertificate)),
      verifyWithHook_(static_cast<bool>(configuration.serverTrust)),
      onlyHTTPS_(configuration.onlyHTTPS()),
      maximumRedirects_(configuration.maximumRedirects),
      maximumBodyBytes_(configuration.maximumBodyBytes) {
  if (!easy_ || !multi_) throw HTTPError(HTTPError::Kind::other, "libcurl cannot make a handle");
  // One cached connection, and at most one to the host, keeps it between transfers without ever
  // opening a second.
  curl_multi_setopt(multiOf(multi_), CURLMOPT_MAXCONNECTS, 1L);
  curl_multi_setopt(multiOf(multi_), CURLMOPT_MAX_HOST_CONNECTIONS, 1L);
}

CurlConnection::~CurlConnection() {
  curl_multi_cleanup(multiOf(multi_));
  curl_easy_cleanup(easyOf(easy_));
}

// Callable from any thread: run reads the atomic flag on each loop, and the wakeup ends a pending
// poll at once.
void CurlConnection::cancel() {
  cancelled_ = true;
  curl_multi_wakeup(multiOf(multi_));
}

HTTPResponse CurlConnection::perform(const HTTPRequest& request, std::chrono::milliseconds requestTimeout,
                                     std::chrono::milliseconds timeLeft) {
  // configure may throw before the handle is added, so nothing needs removing; the destructor
  // frees any header list already built.
  Transfer transfer;
  configure(request, transfer, requestTimeout, timeLeft);
  // curlFailure then judges only what this transfer's handshake recorded.
  tls_->resetObservations();
  if (curl_multi_add_handle(multiOf(multi_), easyOf(easy_)) != CURLM_OK)
    throw HTTPError(HTTPError::Kind::other, "libcurl cannot start the transfer");
  int result = run();
  curl_multi_remove_handle(multiOf(multi_), easyOf(easy_));
  // A cancel and a body over the cap each end with a code of their own making, so they are checked
  // before the code is classified.
  if (result == CURLE_ABORTED_BY_CALLBACK) throw HTTPError(HTTPError::Kind::cancelled, "the transfer was cancelled", result);
  if (transfer.reply.tooLarge) throw HTTPError(HTTPError::Kind::responseTooLarge, "the body passed the session's limit", result);
  if (result != CURLE_OK) throw curlFailure(result, transfer.errorText, *tls_, transfer.reply.started);
  CURL* easy = easyOf(easy_);
  HTTPResponse& response = transfer.reply.response;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
  char* url = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url) response.url = url;
  // response is a member of a local, which a plain return would copy rather than move.
  return std::move(response);
}

// Drives the transfer to its end; a cancel() wakes the wait at once.
int CurlConnection::run() {
  CURLM* multi = multiOf(multi_);
  for (;;) {
    // Checked before each perform, so a cancel that came before the transfer ends it before
    // anything is sent.
    if (cancelled_) return CURLE_ABORTED_BY_CALLBACK;
    int running = 0;
    if (CURLMcode code = curl_multi_perform(multi, &running); code != CURLM_OK) return CURLE_FAILED_INIT;
    if (running == 0) break;
    // Waits up to one second for socket activity or a wakeup, then loops so libcurl can act on it
    // and on its timers.
    if (CURLMcode code = curl_multi_poll(multi, nullptr, 0, 1000, nullptr); code != CURLM_OK) return CURLE_FAILED_INIT;
  }
  int left = 0;
  // Only one easy handle is ever added, so the first DONE message carries its result.
  while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
    if (message->msg == CURLMSG_DONE) return message->data.result;
  }
  return CURLE_FAILED_INIT;
}

void CurlConnection::configure(const HTTPRequest& request, Transfer& transfer,
                               std::chrono::milliseconds requestTimeout, std::chrono::milliseconds timeLeft) {
  if (!isToken(request.method)) throw HTTPError(HTTPError::Kind::other, "invalid method \"" + request.method + "\"");
  CURL* easy = easyOf(easy_);
  // Reset also drops the last call's pointers into a Transfer that no longer exists, so every
  // option below must be set again each time.
  curl_easy_reset(easy);  // keeps the cached connection
  check(curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str()));
  check(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, onlyHTTPS_ ? "https" : "http,https"));
  check(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));
  check(curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorText));
  check(curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)));
  // An empty string offers every encoding libcurl decodes; collectBody then receives decoded
  // bytes, so the cap counts decoded size.
  check(curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, ""));
  // Without redirects a 3xx reply is returned as the response; followed redirects may only go to
  // https, whatever onlyHTTPS_ says.
  if (maximumRedirects_ > 0) {
    check(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L));
    check(curl_easy_setopt(easy, CURLOPT_MAXREDIRS, maximumRedirects_));
    check(curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https"));
  }
  if (maximumBodyBytes_) {
    transfer.reply.maximumBody = maximumBodyBytes_;
    check(curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(*maximumBodyBytes_)));
  }

  check(curl_easy_setopt(easy, CURLOPT_SSLVERSION,
                         static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_3)));
  // Every new connection makes a full handshake, so the trust hook sees each one.
  check(curl_easy_setopt(easy, CURLOPT_SSL_SESSIONID_CACHE, 0L));
  // Peer verification stays on so OpenSSL runs the hook; the hook replaces the
  // system store and host check.
  check(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L));
  check(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, verifyWithHook_ ? 0L : 2L));
  if (verifyWithHook_) {  // the system store is not consulted, so not loaded either
    check(curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr));
    check(curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr));
  }
  check(curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, setUpTLS));
  // The address stays valid because a CurlConnection can be neither copied nor moved.
  check(curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &tls_));

  // Limits are clamped to at least 1 because libcurl reads 0 as no limit or its default; a passed
  // deadline thus fails almost at once.
  check(curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, std::max<long>(1, static_cast<long>(requestTimeout.count()))));
  check(curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L));
  check(curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, wholeSecondsAtLeastOne(requestTimeout)));
  check(curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, std::max<long>(1, static_cast<long>(timeLeft.count()))));

  // HEAD asks for no body and a bodiless GET keeps the default; anything else sends its body as
  // post fields, so a PUT with 5 bytes sends them under method PUT.
  if (request.method == "HEAD") {
    check(curl_easy_setopt(easy, CURLOPT_NOBODY, 1L));
  } else if (request.method != "GET" || !request.body.empty()) {
    // The size comes first so libcurl does not measure a binary body with strlen; the body is read
    // in place from the caller's request.
    check(curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size())));
    static const char nothing[] = "";  // a null body would make libcurl read stdin
    const void* body = request.body.empty() ? static_cast<const void*>(nothing) : request.body.data();
    check(curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body));
    if (request.method != "POST") check(curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str()));
  }

  for (const auto& [name, value] : request.headers) {
    if (!isToken(name) || !isFieldValue(value)) throw HTTPError(HTTPError::Kind::other, "invalid header \"" + name + "\"");
    // libcurl sends "Name;" as a field with an empty value, whereas "Name:" would remove the
    // field.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    // On failure curl_slist_append returns null and leaves the list as it was, so the old head
    // stays in transfer.headers to be freed.
    curl_slist* grown = curl_slist_append(transfer.headers, line.c_str());
    if (!grown) throw HTTPError(HTTPError::Kind::other, "out of memory");
    transfer.headers = grown;
  }
  if (!headerValue(request.headers, "Expect")) {  // no 100-continue wait
    curl_slist* grown = curl_slist_append(transfer.headers, "Expect:");
    if (!grown) throw HTTPError(HTTPError::Kind::other, "out of memory");
    transfer.headers = grown;
  }
  check(curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headers));

  check(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collectBody));
  check(curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer.reply));
  check(curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, collectHeader));
  check(curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer.reply));
}

}  // namespace Quellora::platform
