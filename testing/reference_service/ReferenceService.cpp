#include "testing/reference_service/ReferenceService.h"

#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/foundation/PemPassphrase.h"
#include "quellora/Error.h"
#include "testing/reference_service/KitServiceModel.h"
#include "testing/reference_service/TestPKI.h"

namespace Quellora::testing {

namespace {
const char* const kLoadCertificatePath = "/LoadCertificateFunction";
const char* const kFaceMeshUploadPath = "/FaceMeshUploadFunction";

// Script keys and request paths both carry a leading slash, so "api" and "/api" name the same
// path.
std::string withSlash(const std::string& path) { return path.starts_with("/") ? path : "/" + path; }

std::string subjectOf(X509* certificate) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  X509_NAME_print_ex(bio.get(), X509_get_subject_name(certificate), 0, XN_FLAG_RFC2253);
  char* data = nullptr;
  // The memory BIO's data is not NUL-terminated, so the returned length bounds the copy.
  long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(size));
}

bool isPseudoHeader(const std::string& name) {
  // Connection details that httplib adds among the request headers, kept out of the log so it
  // holds only what the client sent.
  return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

ReceivedRequest received(const httplib::Request& request) {
  ReceivedRequest entry;
  entry.method = request.method;
  entry.path = request.path;
  // The query is kept raw, without percent-decoding, from the first '?' on.
  if (auto mark = request.target.find('?'); mark != std::string::npos) entry.query = request.target.substr(mark + 1);
  for (const auto& [name, value] : request.headers) {
    if (!isPseudoHeader(name)) entry.headers.emplace_back(name, value);
  }
  entry.body = request.body;
  // The get0 call returns a borrowed certificate, so nothing is freed here.
  if (X509* peer = request.ssl ? SSL_get0_peer_certificate(request.ssl) : nullptr) {
    entry.clientCertificatePresented = true;
    entry.clientSubject = subjectOf(peer);
  }
  return entry;
}

// The DER of the one CERTIFICATE REQUEST block of `pem`; empty when there is none.
Bytes requestDER(const std::string& pem) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  std::unique_ptr<X509_REQ, decltype(&X509_REQ_free)> request(
      PEM_read_bio_X509_REQ(bio.get(), nullptr, platform::refusePassphrase, nullptr), X509_REQ_free);
  if (!request) return {};
  // The first call only measures the length; the second writes into der and advances out.
  const int length = i2d_X509_REQ(request.get(), nullptr);
  if (length <= 0) return {};
  Bytes der(static_cast<size_t>(length));
  unsigned char* out = der.data();
  i2d_X509_REQ(request.get(), &out);
  return der;
}

ScriptedAnswer lambdaReply(int status, nlohmann::json body) {
  // Overwrites any statusCode already in the body, so the body always matches the answer's status.
  body["statusCode"] = status;
  return ScriptedAnswer::lambda(status, body.dump());
}

// The registration function: {deviceId, csr} in, the signed certificate out.
ScriptedAnswer issueCertificate(const TestPKI& pki, const std::string& requestBody) {
  const auto json = nlohmann::json::parse(requestBody, nullptr, false);
  if (!json.is_object() || !json.contains("csr") || !json["csr"].is_string() || !json.contains("deviceId") ||
      !json["deviceId"].is_string()) {
    return lambdaReply(400, {{"message", "deviceId and csr are required"}});
  }
  const Bytes der = requestDER(json["csr"].get<std::string>());
  try {
    // An unreadable CSR goes through the same catch as a signing error, giving a 400 answer.
    if (der.empty()) throw Error("no certificate request");
    const Bytes certificate = pki.signCertificateRequest(der);
    return lambdaReply(200, {{"message", "Certificate issued"},
                             {"certificate", TestCredential::certificatePEM(certificate)},
                             {"certificateChain", TestCredential::certificatePEM(pki.rootCertificate())},
                             {"deviceId", json["deviceId"]}});
  } catch (const Error& error) {
    return lambdaReply(400, {{"message", std::string("Invalid certificate request: ") + error.what()}});
  }
}

// The face-mesh function: a mesh with its session key in, a new mesh id out.
ScriptedAnswer storeFaceMesh(uint64_t number, const std::string& requestBody) {
  // number was taken under the service lock, so the third stored mesh gets "mesh-3".
  const auto json = nlohmann::json::parse(requestBody, nullptr, false);
  if (!json.is_object() || !json.contains("sessionKey") || !json["sessionKey"].is_string()) {
    return lambdaReply(400, {{"message", "sessionKey is required"}});
  }
  return lambdaReply(200, {{"message", "Face mesh stored"},
                           {"meshId", "mesh-" + std::to_string(number)},
                           {"success", true},
                           {"deviceId", json.value("deviceId", "")}});
}

bool useCertificate(SSL_CTX& context, const Bytes& der, bool leaf) {
  const unsigned char* in = der.data();
  X509* certificate = d2i_X509(nullptr, &in, static_cast<long>(der.size()));
  if (!certificate) return false;
  // Both calls keep their own reference, so the decoded certificate is freed either way.
  int done = leaf ? SSL_CTX_use_certificate(&context, certificate) : SSL_CTX_add1_chain_cert(&context, certificate);
  X509_free(certificate);
  return done == 1;
}
}  // namespace

struct ReferenceService::State {
  explicit State(Configuration settings) : configuration(std::move(settings)) {}

  struct Listener {
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    uint16_t port = 0;
  };

  const Configuration configuration;
  Listener service;
  Listener registration;  // never asks for a client certificate

  mutable std::mutex mutex;
  mutable std::condition_variable changed;  // a request logged, a release or a stop
  // Standing answers per path; a queued one-shot answer for the same path is served first.
  std::map<std::string, ScriptedAnswer> scripts;
  // Per-path queues of one-shot answers, used first in first out.
  std::map<std::string, std::deque<ScriptedAnswer>> once;
  // Not owned; the TestPKI must outlive any request to the kit functions.
  const TestPKI* kitFunctionsPKI = nullptr;
  uint64_t meshesStored = 0;
  KitServiceModel kitServices;
  std::vector<ReceivedRequest> log;
  // Incremented by each release; a held answer ends once this differs from the value seen when its
  // request was logged.
  uint64_t releases = 0;
  bool stopping = false;

  bool setUpTLS(SSL_CTX& context, ClientCertificates clientCertificates) const;
  void listen(Listener& listener, ClientCertificates clientCertificates, uint16_t port);
  void handle(const httplib::Request& request, httplib::Response& response);
  ScriptedAnswer answerFor(const httplib::Request& request);
  void hold(std::chrono::milliseconds delay, uint64_t generation);
};

bool ReferenceService::State::setUpTLS(SSL_CTX& context, ClientCertificates clientCertificates) const {
  const auto& chain = configuration.server.chain;
  // The first chain element is the leaf and the rest are intermediates; an empty chain fails
  // setup.
  if (chain.empty() || SSL_CTX_set_min_proto_version(&context, TLS1_2_VERSION) != 1) return false;
  for (size_t i = 0; i < chain.size(); ++i) {
    if (!useCertificate(context, chain[i], i == 0)) return false;
  }
  const Bytes& keyDER = configuration.server.privateKey;
  const unsigned char* in = keyDER.data();
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      d2i_AutoPrivateKey(nullptr, &in, static_cast<long>(keyDER.size())), EVP_PKEY_free);
  if (!key || SSL_CTX_use_PrivateKey(&context, key.get()) != 1 || SSL_CTX_check_private_key(&context) != 1) return false;
  if (configuration.limitToTLS12 && SSL_CTX_set_max_proto_version(&context, TLS1_2_VERSION) != 1) return false;
  // OpenSSL needs a session id context when peer certificates are verified, or resumed sessions
  // fail.
  static const unsigned char sessionContext[] = "quellora-reference-service";
  SSL_CTX_set_session_id_context(&context, sessionContext, sizeof sessionContext - 1);
  if (clientCertificates == ClientCertificates::notRequested) return true;
  X509_STORE* store = SSL_CTX_get_cert_store(&context);
  for (const Bytes& der : configuration.clientAuthorities) {
    const unsigned char* at = der.data();
    X509* authority = d2i_X509(nullptr, &at, static_cast<long>(der.size()));
    if (!authority) return false;
    X509_STORE_add_cert(store, authority);
    X509_free(authority);
  }
  // With requested, a client may send no certificate; with required, the handshake fails without
  // one. With no callback, a certificate that fails verification ends the handshake.
  int mode = SSL_VERIFY_PEER;
  if (clientCertificates == ClientCertificates::required) mode |= SSL_VERIFY_FAIL_IF_NO_PEER_CERT;
  SSL_CTX_set_verify(&context, mode, nullptr);
  return true;
}

void ReferenceService::State::handle(const httplib::Request& request, httplib::Response& response) {
  ReceivedRequest entry = received(request);
  bool presented = entry.clientCertificatePresented;
  uint64_t generation = 0;  // a release from the moment the request is seen ends its hold
  {
    std::lock_guard lock(mutex);
    // The request is logged before the 403 check, so refused requests also count for
    // waitForRequests.
    log.push_back(std::move(entry));
    generation = releases;
  }
  changed.notify_all();
  // The policy checked is the configuration's own, whichever listener took the request.
  if (!presented && configuration.clientCertificates != ClientCertificates::notRequested &&
      configuration.mutualTLSPaths.contains(request.path)) {
    response.status = 403;
    response.set_content(R"({"message":"client certificate required"})", "application/json");
    return;
  }
  ScriptedAnswer answer = answerFor(request);
  hold(answer.delay, generation);
  response.status = answer.status;
  for (const auto& [name, value] : answer.headers) response.set_header(name, value);
  response.set_content(answer.body, answer.contentType);
}

ScriptedAnswer ReferenceService::State::answerFor(const httplib::Request& request) {
  const std::string& path = request.path;
  const TestPKI* pki = nullptr;
  uint64_t meshNumber = 0;
  {
    std::lock_guard lock(mutex);
    // An emptied queue stays in the map and simply falls through to the later sources.
    if (auto queued = once.find(path); queued != once.end() && !queued->second.empty()) {
      ScriptedAnswer answer = std::move(queued->second.front());
      queued->second.pop_front();
      return answer;
    }
    if (auto standing = scripts.find(path); standing != scripts.end()) return standing->second;
    pki = kitFunctionsPKI;
    // The mesh number is taken under the lock, while certificate and kit answers are built after
    // it is released; KitServiceModel has its own lock.
    if (pki && path == kFaceMeshUploadPath) meshNumber = ++meshesStored;
  }
  if (pki && path == kLoadCertificatePath) return issueCertificate(*pki, request.body);
  if (pki && path == kFaceMeshUploadPath) return storeFaceMesh(meshNumber, request.body);
  if (KitServiceModel::serves(path)) {
    const auto mark = request.target.find('?');
    return kitServices.answer(path, mark == std::string::npos ? "" : request.target.substr(mark + 1), request.body);
  }
  return ScriptedAnswer::json(404, R"({"message":"not scripted"})");
}

void ReferenceService::State::hold(std::chrono::milliseconds delay, uint64_t generation) {
  // A zero or negative delay never takes the lock.
  if (delay <= std::chrono::milliseconds::zero()) return;
  std::unique_lock lock(mutex);
  // Ends at the delay, on stop, or on any release after the request was logged; for example, a
  // request logged at releases 2 ends when a release makes it 3.
  changed.wait_for(lock, delay, [&] { return stopping || releases != generation; });
}

std::set<std::string> ReferenceService::kitPaths() {
  return {"/verifi/api/verification",       "/auth/api/auth",          "/ApprovalResponseFunction",
          "/AuthenticationResponseFunction", "/ApprovalRequestTestingFunction", kLoadCertificatePath,
          kFaceMeshUploadPath,               "/okta-registration"};
}

std::set<std::string> ReferenceService::kitMutualTLSPaths() {
  std::set<std::string> paths = kitPaths();
  paths.erase(kLoadCertificatePath);  // enrolment comes before the device has a certificate
  return paths;
}

ReferenceService::ReferenceService(Configuration configuration)
    : state_(std::make_shared<State>(std::move(configuration))) {}

ReferenceService::ReferenceService(const TestPKI& pki)
    : ReferenceService(Configuration{pki.issueServerCertificate(), {pki.rootCertificate()}}) {}

ReferenceService::~ReferenceService() { stop(); }

void ReferenceService::State::listen(Listener& listener, ClientCertificates clientCertificates, uint16_t port) {
  auto server = std::make_unique<httplib::SSLServer>(
      [this, clientCertificates](SSL_CTX& context) { return setUpTLS(context, clientCertificates); });
  if (!server->is_valid()) throw Error("The reference service cannot set up TLS");
  auto handler = [this](const httplib::Request& request, httplib::Response& response) { handle(request, response); };
  server->Get(".*", handler).Post(".*", handler).Put(".*", handler).Patch(".*", handler).Delete(".*", handler);
  // Port 0 lets httplib choose a port and return it; otherwise the bool result becomes the port or
  // -1.
  int bound = port == 0 ? server->bind_to_any_port("127.0.0.1") : (server->bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound <= 0) throw Error("The reference service cannot listen on 127.0.0.1");
  listener.port = static_cast<uint16_t>(bound);
  listener.server = std::move(server);
  // The thread takes the raw server pointer, which stays valid until stop joins the thread and
  // then resets the server.
  listener.thread = std::thread([server = listener.server.get()] { server->listen_after_bind(); });
  // stop() only reaches a server whose accept loop runs.
  while (!listener.server->is_running()) std::this_thread::yield();
}

uint16_t ReferenceService::start(uint16_t port) {
  State& state = *state_;
  // A non-null service server means start already ran without a later stop.
  if (state.service.server) throw Error("The reference service is already running");
  {
    std::lock_guard lock(state.mutex);
    // Cleared so that, after a restart, held answers wait again.
    state.stopping = false;
  }
  state.listen(state.service, state.configuration.clientCertificates, port);
  try {
    state.listen(state.registration, ClientCertificates::notRequested, 0);
  } catch (...) {
    // Stops the service listener that has already started before rethrowing.
    stop();
    throw;
  }
  return state.service.port;
}

void ReferenceService::stop() {
  State& state = *state_;
  // Returns at once when never started or already stopped, so the destructor can always call it.
  if (!state.service.server) return;
  {
    std::lock_guard lock(state.mutex);
    state.stopping = true;
  }
  // Held handlers return first, so stopping the servers does not wait out their delays.
  state.changed.notify_all();
  for (State::Listener* listener : {&state.service, &state.registration}) {
    if (!listener->server) continue;
    listener->server->stop();
    listener->thread.join();
    // Resetting the server lets start run again.
    listener->server.reset();
  }
}

uint16_t ReferenceService::port() const { return state_->service.port; }

// The host name is localhost while the listener binds 127.0.0.1.
std::string ReferenceService::baseURL() const { return "https://localhost:" + std::to_string(state_->service.port); }

std::string ReferenceService::url(const std::string& path) const { return baseURL() + withSlash(path); }

std::string ReferenceService::registrationBaseURL() const {
  return "https://localhost:" + std::to_string(state_->registration.port);
}

std::string ReferenceService::registrationURL(const std::string& path) const {
  return registrationBaseURL() + withSlash(path);
}

void ReferenceService::script(const std::string& path, ScriptedAnswer answer) {
  std::lock_guard lock(state_->mutex);
  // Replaces any earlier standing answer for the path.
  state_->scripts[withSlash(path)] = std::move(answer);
}

void ReferenceService::scriptOnce(const std::string& path, ScriptedAnswer answer) {
  std::lock_guard lock(state_->mutex);
  state_->once[withSlash(path)].push_back(std::move(answer));
}

void ReferenceService::answerGatewayTimeout(const std::string& path, int times) {
  // Queues one 504 per time; zero or a negative count queues nothing.
  for (int i = 0; i < times; ++i) scriptOnce(path, ScriptedAnswer::json(504, R"({"message":"Endpoint request timed out"})"));
}

void ReferenceService::serveKitFunctions(const TestPKI& pki) {
  std::lock_guard lock(state_->mutex);
  // Only the pointer is stored, so the PKI must stay alive while the service answers.
  state_->kitFunctionsPKI = &pki;
}

void ReferenceService::addMember(const std::string& memberId, bool active) {
  state_->kitServices.addMember(memberId, active);
}

std::set<int64_t> ReferenceService::pushedRequestIds() const { return state_->kitServices.pushedRequestIds(); }

// Ends the holds of requests already logged; requests logged later wait their full delay.
void ReferenceService::releaseHeldAnswers() {
  {
    std::lock_guard lock(state_->mutex);
    ++state_->releases;
  }
  state_->changed.notify_all();
}

std::vector<ReceivedRequest> ReferenceService::receivedRequests() const {
  std::lock_guard lock(state_->mutex);
  return state_->log;
}

bool ReferenceService::waitForRequests(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(state_->mutex);
  // count covers every request logged since construction, not only new ones; false means the
  // timeout passed first.
  return state_->changed.wait_for(lock, timeout, [&] { return state_->log.size() >= count; });
}

}  // namespace Quellora::testing
