#include "platform/net/CurlFailure.h"

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <array>

#include "platform/net/TLSContext.h"

namespace Quellora::platform {

// How a failed transfer maps onto HTTPError::Kind, first match wins:
//
// | What happened                                                   | Kind                     |
// |-----------------------------------------------------------------|--------------------------|
// | CURLE_ABORTED_BY_CALLBACK (the session cancelled)               | cancelled                |
// | the client-certificate hook cancelled the server's request      | cancelled                |
// | the trust hook refused the chain                                | serverTrustRefused       |
// | CURLE_PEER_FAILED_VERIFICATION (system store or host name)      | serverTrustRefused       |
// | the server's chain was accepted in this handshake, then a fatal  | clientCertificateRefused |
// |   alert from the server: bad_certificate (42),                  |                          |
// |   unsupported_certificate (43), certificate_revoked (44),       |                          |
// |   certificate_expired (45), certificate_unknown (46),           |                          |
// |   unknown_ca (48), access_denied (49), certificate_required     |                          |
// |   (116), or handshake_failure (40) after it asked for our       |                          |
// |   certificate (TLS 1.2 servers send that for a missing one)     |                          |
// | any other fatal alert from the server (an alert before the      | tlsFailure               |
// |   server proved itself can come from anyone on the path)        |                          |
// | the server's chain was accepted and it asked for our            | clientCertificateRefused |
// |   certificate in this transfer's handshake, then the connection |                          |
// |   broke (SEND_ERROR, RECV_ERROR, GOT_NOTHING) before any reply: |                          |
// |   a TLS 1.3 server refuses the certificate after the handshake, |                          |
// |   and its alert can be lost when it closes while our request is |                          |
// |   being written                                                 |                          |
// | CURLE_SSL_CONNECT_ERROR, SSL_CERTPROBLEM, SSL_CIPHER,           | tlsFailure               |
// |   SSL_CACERT_BADFILE, SSL_ISSUER_ERROR, SSL_CRL_BADFILE,        |                          |
// |   SSL_SHUTDOWN_FAILED, SSL_ENGINE_*, SSL_INVALIDCERTSTATUS,     |                          |
// |   SSL_PINNEDPUBKEYNOTMATCH, SSL_CLIENTCERT, USE_SSL_FAILED      |                          |
// | CURLE_OPERATION_TIMEDOUT                                        | timedOut                 |
// | CURLE_COULDNT_RESOLVE_HOST / _PROXY, COULDNT_CONNECT,           | network                  |
// |   SEND_ERROR, RECV_ERROR, GOT_NOTHING, PARTIAL_FILE,            |                          |
// |   HTTP2, HTTP2_STREAM, INTERFACE_FAILED, WEIRD_SERVER_REPLY     |                          |
// | CURLE_URL_MALFORMAT, UNSUPPORTED_PROTOCOL (also a redirect to    | invalidURL               |
// |   a scheme other than https)                                    |                          |
// | CURLE_FILESIZE_EXCEEDED (the announced length passes the cap)   | responseTooLarge         |
// | anything else                                                   | other                    |
namespace {
bool refusesOurCertificate(int alert, bool certificateRequested) {
  constexpr std::array certificateAlerts{
      SSL_AD_BAD_CERTIFICATE,   SSL_AD_UNSUPPORTED_CERTIFICATE, SSL_AD_CERTIFICATE_REVOKED,
      SSL_AD_CERTIFICATE_EXPIRED, SSL_AD_CERTIFICATE_UNKNOWN,   SSL_AD_UNKNOWN_CA,
      SSL_AD_ACCESS_DENIED,     SSL_AD_CERTIFICATE_REQUIRED};
  if (std::ranges::find(certificateAlerts, alert) != certificateAlerts.end()) return true;
  return alert == SSL_AD_HANDSHAKE_FAILURE && certificateRequested;
}

HTTPError::Kind kindOfCode(CURLcode code) {
  switch (code) {
    case CURLE_ABORTED_BY_CALLBACK: return HTTPError::Kind::cancelled;
    case CURLE_PEER_FAILED_VERIFICATION: return HTTPError::Kind::serverTrustRefused;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_USE_SSL_FAILED: return HTTPError::Kind::tlsFailure;
    case CURLE_OPERATION_TIMEDOUT: return HTTPError::Kind::timedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_INTERFACE_FAILED:
    case CURLE_WEIRD_SERVER_REPLY: return HTTPError::Kind::network;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL: return HTTPError::Kind::invalidURL;
    case CURLE_FILESIZE_EXCEEDED: return HTTPError::Kind::responseTooLarge;
    default: return HTTPError::Kind::other;
  }
}

bool brokeBeforeReply(CURLcode code, bool replyStarted) {
  return !replyStarted && (code == CURLE_SEND_ERROR || code == CURLE_RECV_ERROR || code == CURLE_GOT_NOTHING);
}

HTTPError::Kind kindOf(CURLcode code, const TLSContext& tls, bool replyStarted) {
  if (code == CURLE_ABORTED_BY_CALLBACK || tls.challengeCancelled()) return HTTPError::Kind::cancelled;
  if (tls.trustRefused()) return HTTPError::Kind::serverTrustRefused;
  if (int alert = tls.fatalAlertReceived(); alert >= 0) {
    return tls.serverAccepted() && refusesOurCertificate(alert, tls.certificateRequested())
               ? HTTPError::Kind::clientCertificateRefused
               : HTTPError::Kind::tlsFailure;
  }
  if (tls.serverAccepted() && tls.certificateRequested() && brokeBeforeReply(code, replyStarted))
    return HTTPError::Kind::clientCertificateRefused;
  return kindOfCode(code);
}
}  // namespace

HTTPError curlFailure(int code, const std::string& text, const TLSContext& tls, bool replyStarted) {
  auto curlCode = static_cast<CURLcode>(code);
  std::string detail = text.empty() ? curl_easy_strerror(curlCode) : text;
  return HTTPError(kindOf(curlCode, tls, replyStarted), detail, code);
}

}  // namespace Quellora::platform
