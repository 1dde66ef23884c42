// The demo host: configures the kit the way an application would and shows
// what it made of the configuration.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/Services.h"
#include "platform/foundation/DispatchQueue.h"
#include "quellora/AppConstants.h"
#include "quellora/LogManager.h"
#include "quellora/QuelloraSDK.h"

namespace {
struct Options {
  Quellora::Environment environment = Quellora::Environment::sandbox;
  std::string mobileTemplate = "https://mobile.#env#.#domain#";
  std::string mobileDomain = "quellora.com";
  std::string registrationTemplate = "https://registration.#env#.#domain#";
  std::string registrationDomain = "quellora.com";
};

void usage() {
  std::fprintf(stderr,
               "usage: quellora_host [--environment RAW] [--mobile-template T] [--mobile-domain D]\n"
               "                     [--registration-template T] [--registration-domain D]\n"
               "RAW is an environment raw value: development, production, qa, staging, sandbox,\n"
               "dev, prod, qa-env, stage, sandbox-env.\n");
}

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--help" || i + 1 >= argc) return false;
    const std::string value = argv[++i];
    if (flag == "--environment") {
      auto environment = Quellora::fromRawValue<Quellora::Environment>(value);
      if (!environment) {
        std::fprintf(stderr, "unknown environment: %s\n", value.c_str());
        return false;
      }
      options.environment = *environment;
    } else if (flag == "--mobile-template") {
      options.mobileTemplate = value;
    } else if (flag == "--mobile-domain") {
      options.mobileDomain = value;
    } else if (flag == "--registration-template") {
      options.registrationTemplate = value;
    } else if (flag == "--registration-domain") {
      options.registrationDomain = value;
    } else {
      return false;
    }
  }
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    usage();
    return 2;
  }
  using Quellora::AppConstants;
  auto& sdk = Quellora::QuelloraSDK::shared();
  sdk.configure(options.environment, options.mobileTemplate, options.mobileDomain, options.registrationTemplate,
                options.registrationDomain, 1001, 2002, true);
  Quellora::platform::Services::current().mainQueue()->runPending();

  std::printf("\nQuellora SDK %s, environment %s (%s)\n", std::string(Quellora::QuelloraSDK::version).c_str(),
              std::string(Quellora::displayName(sdk.environment())).c_str(),
              std::string(Quellora::rawValue(sdk.environment())).c_str());
  std::printf("  verification     %s\n", AppConstants::verificationBaseUrl().c_str());
  std::printf("  authentication   %s\n", AppConstants::authenticationBaseUrl().c_str());
  std::printf("  approval request %s\n", AppConstants::approvalRequestUrl().c_str());
  std::printf("  approval answer  %s\n", AppConstants::approvalResponseUrl().c_str());
  std::printf("  registration     %s\n", AppConstants::loadCertificateUrl().c_str());
  std::printf("\nExported log:\n%s\n", Quellora::LogManager::shared().exportLogs().c_str());
  return 0;
}
