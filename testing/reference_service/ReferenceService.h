#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "quellora/Bytes.h"
#include "testing/reference_service/ReceivedRequest.h"
#include "testing/reference_service/ScriptedAnswer.h"
#include "testing/reference_service/TestCredential.h"

namespace Quellora::testing {

class TestPKI;

// An HTTPS server on 127.0.0.1 speaking the kit's endpoints, run in-process.
// Paths answer 404 until scripted, except the kit functions it serves. Every request that gets past the TLS
// handshake is logged before it is answered. Beside it, on a port of its own, the same service as the
// registration host, which never asks for a client certificate: a client without one enrols there.
class ReferenceService {
 public:
  enum class ClientCertificates {
    notRequested,  // the server never asks for one
    perPath,       // asked for; an unknown one fails the handshake; mutual-TLS paths answer 403 without one
    required,      // the handshake fails without a certificate from the client authorities
  };

  struct Configuration {
    TestCredential server;                // chain presented by the server, leaf first
    std::vector<Bytes> clientAuthorities;  // DER trust anchors for client certificates
    ClientCertificates clientCertificates = ClientCertificates::perPath;
    std::set<std::string> mutualTLSPaths = kitMutualTLSPaths();
    bool limitToTLS12 = false;  // else TLS 1.2 to 1.3
  };

  // The kit's endpoints that need a client certificate ("/" + path).
  static std::set<std::string> kitMutualTLSPaths();
  // The kit's endpoint paths ("/" + path).
  static std::set<std::string> kitPaths();

  explicit ReferenceService(Configuration configuration);
  // A localhost server certificate from the PKI; client certificates from its root.
  explicit ReferenceService(const TestPKI& pki);
  ~ReferenceService();
  ReferenceService(const ReferenceService&) = delete;
  ReferenceService& operator=(const ReferenceService&) = delete;

  // Listens on an ephemeral port (or `port`), and the registration host on an ephemeral one; returns the
  // first; throws Quellora::Error.
  uint16_t start(uint16_t port = 0);
  // Ends held answers, stops listening and joins the server's threads.
  void stop();
  uint16_t port() const;
  // "https://localhost:<port>"
  std::string baseURL() const;
  // baseURL() + "/" + path (path given without its leading "/").
  std::string url(const std::string& path) const;
  // "https://localhost:<registration port>"
  std::string registrationBaseURL() const;
  // registrationBaseURL() + "/" + path.
  std::string registrationURL(const std::string& path) const;

  // Answers every later request on `path` ("/x" or "x") with `answer`.
  void script(const std::string& path, ScriptedAnswer answer);
  // Answers the next request on `path` with `answer`, once, before the standing script.
  void scriptOnce(const std::string& path, ScriptedAnswer answer);
  // Answers the next `times` requests on `path` with HTTP 504 (gateway time-out).
  void answerGatewayTimeout(const std::string& path, int times);
  // Makes two kit functions answer like the real service where nothing is
  // scripted: "LoadCertificateFunction" signs the posted request with `pki` (a
  // client certificate from its root) and "FaceMeshUploadFunction" answers a
  // new mesh id; both in Lambda envelopes. `pki` must outlive the service.
  void serveKitFunctions(const TestPKI& pki);
  // Where nothing is scripted, the test-push, approval, decision, authentication
  // and Okta endpoints answer like the service (see KitServiceModel).
  // Authentication knows `memberId` from now on, with an active account or not.
  void addMember(const std::string& memberId, bool active = true);
  // The request ids the test pushes issued so far.
  std::set<int64_t> pushedRequestIds() const;
  // Ends the delays of every request logged so far.
  void releaseHeldAnswers();

  std::vector<ReceivedRequest> receivedRequests() const;
  // Waits until at least `count` requests were logged; false on time-out.
  bool waitForRequests(size_t count, std::chrono::milliseconds timeout) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace Quellora::testing
