// Runs the reference service until SIGINT or SIGTERM.
//   reference_service [--port N] [--out FOLDER] [--member ID]... [--verification-status N]
// With --out, writes the trust material a client needs to FOLDER:
// api-cert-chain.pem (the server's CA certificates, for pinning) and
// client-ca.pem (the authority client certificates must come from).
// Certificate registration and face-mesh upload answer like the real service; a
// client without a certificate enrols at the registration host, whose base URL is
// printed first.
// Each --member ID is a member authentication knows, with an active account;
// --verification-status N answers the first verification with that envelope status.

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "testing/reference_service/ReferenceService.h"
#include "testing/reference_service/TestPKI.h"

using Quellora::testing::ReferenceService;
using Quellora::testing::ScriptedAnswer;
using Quellora::testing::TestCredential;
using Quellora::testing::TestPKI;

namespace {
void write(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

int usage() {
  std::cerr << "usage: reference_service [--port N] [--out FOLDER] [--member ID]... [--verification-status N]\n"
               "--verification-status answers the first verification with the status N in its envelope\n"
               "(600 to 604 ask for a recapture); later ones are answered as usual.\n";
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  uint16_t port = 0;
  std::filesystem::path out;
  std::vector<std::string> members;
  std::optional<long> verificationStatus;
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    if (i + 1 >= argc) return usage();
    if (option == "--port") {
      port = static_cast<uint16_t>(std::strtoul(argv[++i], nullptr, 10));
    } else if (option == "--out") {
      out = argv[++i];
    } else if (option == "--member") {
      members.emplace_back(argv[++i]);
    } else if (option == "--verification-status") {
      verificationStatus = std::strtol(argv[++i], nullptr, 10);
    } else {
      return usage();
    }
  }
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // before the server's threads start
  try {
    TestPKI pki;
    ReferenceService service(pki);
    service.serveKitFunctions(pki);
    for (const auto& member : members) service.addMember(member);
    if (verificationStatus) {
      const std::string envelope = "{\"verification_data\": {\"statusCode\": " + std::to_string(*verificationStatus) +
                                   ", \"message\": \"scripted\"}}";
      service.scriptOnce("verifi/api/verification", ScriptedAnswer::json(200, envelope));
    }
    if (!out.empty()) {
      std::filesystem::create_directories(out);
      write(out / "api-cert-chain.pem",
            TestCredential::certificatePEM(pki.intermediateCertificate()) +
                TestCredential::certificatePEM(pki.rootCertificate()));
      write(out / "client-ca.pem", TestCredential::certificatePEM(pki.rootCertificate()));
    }
    service.start(port);
    std::cout << "registration service listening on " << service.registrationBaseURL() << std::endl;
    std::cout << "reference service listening on " << service.baseURL() << std::endl;
    int received = 0;
    sigwait(&signals, &received);
    service.stop();
  } catch (const std::exception& error) {
    std::cerr << "reference_service: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
