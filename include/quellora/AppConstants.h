#pragma once

#include <cstdint>
#include <string>

#include "quellora/Export.h"
#include "quellora/LogLevel.h"

namespace Quellora {

// Process-wide settings: the service base URLs (scheme and host, no path, no
// trailing "/"), the client identifiers and the initial log level. configure()
// writes the URLs and identifiers; reads and writes are safe from any thread.
struct QUELLORA_API AppConstants {
  // A placeholder nothing substitutes.
  static std::string serverURL();
  static std::string localhost();
  static std::string legacy();
  static bool isFaceMeshUploadEnabled();

  static std::string verificationBaseUrl();
  static void setVerificationBaseUrl(std::string url);
  static std::string authenticationBaseUrl();
  static void setAuthenticationBaseUrl(std::string url);
  static std::string approvalResponseUrl();
  static void setApprovalResponseUrl(std::string url);
  static std::string approvalRequestUrl();
  static void setApprovalRequestUrl(std::string url);
  static std::string loadCertificateUrl();
  static void setLoadCertificateUrl(std::string url);

  // Object-store credentials: settings the host may give; the kit ships none.
  static std::string accessKey();
  static void setAccessKey(std::string key);
  static std::string secretKey();
  static void setSecretKey(std::string key);
  static std::string bucket();
  static void setBucket(std::string bucket);

  static int64_t clientId();
  static void setClientId(int64_t id);
  static int64_t clientGroupId();
  static void setClientGroupId(int64_t id);

  // Read once by the log manager at the first logging call.
  static LogLevel logLevel();
  static void setLogLevel(LogLevel level);

  static std::string defaultMobileUrl();
  static std::string defaultRegistrationUrl();

  // Back to the initial values.
  static void resetForTesting();
};

}  // namespace Quellora
