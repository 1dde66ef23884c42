// Plugs a virtual test passport into vpcd so that pcscd shows it as a card.
// Usage: quellora_vpcd_attach [--port N] [--mrz "LINE1LINE2"] [--master-list FILE]
// --master-list writes the passport's CSCA (PEM) to FILE, for a reader to trust.
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "testing/virtual_chip/TestPassport.h"
#include "testing/virtual_chip/VpcdLink.h"

namespace {

Quellora::testing::VpcdLink* activeLink = nullptr;

void onSignal(int) {
  if (activeLink) activeLink->stop();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace Quellora::testing;
  uint16_t port = VpcdLink::kDefaultPort;
  std::string mrz = TestPassport::specimenMrz();
  std::string masterList;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string option = argv[i];
    if (option == "--port") {
      port = static_cast<uint16_t>(std::atoi(argv[i + 1]));
    } else if (option == "--mrz") {
      mrz = argv[i + 1];
    } else if (option == "--master-list") {
      masterList = argv[i + 1];
    } else {
      std::cerr << "unknown option " << option << "\n";
      return 2;
    }
  }
  TestPassport passport = TestPassport::make(mrz);
  if (!masterList.empty() && !(std::ofstream(masterList) << passport.masterListPem())) {
    std::cerr << "cannot write " << masterList << "\n";
    return 1;
  }
  auto chip = passport.chip();
  VpcdLink link(*chip, "127.0.0.1", port);
  if (!link.connect()) {
    std::cerr << "vpcd is not listening on 127.0.0.1:" << port << " (is pcscd running with vsmartcard-vpcd?)\n";
    return 1;
  }
  activeLink = &link;
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  std::cout << "virtual passport attached; MRZ key " << passport.mrzKey() << std::endl;
  link.serve();
  std::cout << "detached after " << link.commandsServed() << " commands" << std::endl;
  return 0;
}
