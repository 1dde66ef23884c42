#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/URL.h"
#include "quellora/Bytes.h"
#include "quellora/Environment.h"
#include "testing/reference_service/ReferenceService.h"
#include "testing/reference_service/TestPKI.h"
#include "testing/support/TestServices.h"

namespace Quellora::testing {

// A kit set up for service calls: test services with a manual clock that starts
// at the real time (test certificates are valid in real time), an in-memory
// keychain, a kit bundle in a temporary folder and a fresh session manager.
// The reference service runs from a test PKI; the kit pins that PKI's
// intermediate and root unless a test pins otherwise.
class PinnedServiceFixture : public ::testing::Test {
 protected:
  PinnedServiceFixture();
  ~PinnedServiceFixture() override;

  // Writes the kit's "api-cert-chain.pem" with these certificates.
  void pin(const std::vector<Bytes>& certificates) const;
  void removePins() const;
  // An RSA client certificate from the PKI (or from `issuer`), stored with its key under the environment's item names.
  void storeClientIdentity(Environment environment = Environment::sandbox, const TestPKI* issuer = nullptr) const;
  // Starts `service` from the configuration; the face-mesh base URL names it, the registration base URL its
  // registration host.
  void startService(ReferenceService::Configuration configuration);
  platform::URL url(const std::string& path) const;
  // On the service's registration host, which never asks for a client certificate.
  platform::URL registrationURL(const std::string& path) const;
  // Runs the main queue, then gives every log entry's message.
  std::vector<std::string> logMessages();

  TestServices services;
  TestPKI pki;
  std::filesystem::path kitFolder;
  std::unique_ptr<ReferenceService> service;
};

}  // namespace Quellora::testing
