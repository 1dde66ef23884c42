/*
 * Holds the process's configurable endpoint URLs, keys, client ids and log level behind one mutex,
 * with fixed constants alongside. Every getter and setter goes through the read and write
 * templates, which lock and then copy a member out or move a value in through a pointer to member.
 * Getters return copies, so no caller keeps a reference into the shared record. resetForTesting
 * restores all defaults at once under the same lock.
 */
#include "quellora/AppConstants.h"

#include <mutex>

namespace Quellora {

namespace {
struct Settings {
  // The four request URLs start from the mobile default; the certificate URL starts from the
  // registration default.
  std::string verificationBaseUrl = AppConstants::defaultMobileUrl();
  std::string authenticationBaseUrl = AppConstants::defaultMobileUrl();
  std::string approvalResponseUrl = AppConstants::defaultMobileUrl();
  std::string approvalRequestUrl = AppConstants::defaultMobileUrl();
  std::string loadCertificateUrl = AppConstants::defaultRegistrationUrl();
  std::string accessKey;
  std::string secretKey;
  std::string bucket;
  // Both ids start at 1 and logging at debug until a setter changes them.
  int64_t clientId = 1;
  int64_t clientGroupId = 1;
  LogLevel logLevel = LogLevel::debug;
};

// One lock covers every member, so a read never sees a setter's half-written string.
std::mutex mutex;

Settings& settings() {
  static Settings* values = new Settings();  // lives to the end of the process
  return *values;
}

template <class T>
T read(T Settings::*member) {
  std::lock_guard lock(mutex);
  return settings().*member;
}

template <class T>
void write(T Settings::*member, T value) {
  std::lock_guard lock(mutex);
  settings().*member = std::move(value);
}
}  // namespace

std::string AppConstants::serverURL() { return "@{serverURL}"; }
std::string AppConstants::localhost() { return "http://localhost:3000"; }
std::string AppConstants::legacy() { return "http://legacy-dev.quellora.com"; }
// Fixed at false; no setter changes it.
bool AppConstants::isFaceMeshUploadEnabled() { return false; }
std::string AppConstants::defaultMobileUrl() { return "https://mobile.sandbox.quellora.com"; }
std::string AppConstants::defaultRegistrationUrl() { return "https://registration.sandbox.quellora.com"; }

std::string AppConstants::verificationBaseUrl() { return read(&Settings::verificationBaseUrl); }
void AppConstants::setVerificationBaseUrl(std::string url) { write(&Settings::verificationBaseUrl, std::move(url)); }
std::string AppConstants::authenticationBaseUrl() { return read(&Settings::authenticationBaseUrl); }
void AppConstants::setAuthenticationBaseUrl(std::string url) { write(&Settings::authenticationBaseUrl, std::move(url)); }
std::string AppConstants::approvalResponseUrl() { return read(&Settings::approvalResponseUrl); }
void AppConstants::setApprovalResponseUrl(std::string url) { write(&Settings::approvalResponseUrl, std::move(url)); }
std::string AppConstants::approvalRequestUrl() { return read(&Settings::approvalRequestUrl); }
void AppConstants::setApprovalRequestUrl(std::string url) { write(&Settings::approvalRequestUrl, std::move(url)); }
std::string AppConstants::loadCertificateUrl() { return read(&Settings::loadCertificateUrl); }
void AppConstants::setLoadCertificateUrl(std::string url) { write(&Settings::loadCertificateUrl, std::move(url)); }

std::string AppConstants::accessKey() { return read(&Settings::accessKey); }
void AppConstants::setAccessKey(std::string key) { write(&Settings::accessKey, std::move(key)); }
std::string AppConstants::secretKey() { return read(&Settings::secretKey); }
void AppConstants::setSecretKey(std::string key) { write(&Settings::secretKey, std::move(key)); }
std::string AppConstants::bucket() { return read(&Settings::bucket); }
void AppConstants::setBucket(std::string name) { write(&Settings::bucket, std::move(name)); }

int64_t AppConstants::clientId() { return read(&Settings::clientId); }
void AppConstants::setClientId(int64_t id) { write(&Settings::clientId, id); }
int64_t AppConstants::clientGroupId() { return read(&Settings::clientGroupId); }
void AppConstants::setClientGroupId(int64_t id) { write(&Settings::clientGroupId, id); }

LogLevel AppConstants::logLevel() { return read(&Settings::logLevel); }
void AppConstants::setLogLevel(LogLevel level) { write(&Settings::logLevel, level); }

void AppConstants::resetForTesting() {
  std::lock_guard lock(mutex);
  // Assigning a fresh Settings restores every default in one step under the lock, so no reader
  // sees a mix of old and new values.
  settings() = Settings();
}

}  // namespace Quellora
