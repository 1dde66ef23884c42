// Reads a passport chip on a PC/SC reader with the kit's public API and prints
// what the read found. Usage: read_passport MRZ_KEY [MASTER_LIST_PEM]
#include <quellora/PassportChipReader.h>

#include <cstdio>
#include <optional>
#include <string>

namespace {

const char* text(Quellora::PassportAuthenticationStatus status) {
  switch (status) {
    case Quellora::PassportAuthenticationStatus::success: return "success";
    case Quellora::PassportAuthenticationStatus::failed: return "failed";
    case Quellora::PassportAuthenticationStatus::notDone: return "not done";
  }
  // Reached only when the status holds none of the three named values, such as one cast from an
  // out-of-range integer.
  return "?";
}

const char* yesNo(bool value) { return value ? "yes" : "no"; }

}  // namespace

int main(int argc, char** argv) {
  // Exit code 2 means wrong usage; 1 means no reader or a failed read.
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s MRZ_KEY [MASTER_LIST_PEM]\n", argv[0]);
    return 2;
  }
  std::optional<std::filesystem::path> masterList;
  // Without a second argument the reader gets nullopt as its master list.
  if (argc == 3) masterList = argv[2];

  Quellora::PassportChipReader reader(masterList);
  // Checked before reading so that a missing reader gets its own message instead of a read
  // failure.
  if (!reader.readerAvailable()) {
    std::fprintf(stderr, "no PC/SC reader (is pcscd running?)\n");
    return 1;
  }
  try {
    // argv[1] is the MRZ key; a failed read throws Quellora::Error, which is caught below.
    const Quellora::PassportChipData passport = reader.read(argv[1]);
    std::printf("holder          %s, %s\n", passport.lastName.c_str(), passport.firstName.c_str());
    std::printf("document        %s %s, %s, expires %s\n", passport.documentType.c_str(),
                passport.documentNumber.c_str(), passport.issuingAuthority.c_str(),
                passport.documentExpiryDate.c_str());
    std::printf("PACE / BAC      %s / %s\n", text(passport.PACEStatus), text(passport.BACStatus));
    std::printf("chip auth       %s\n", text(passport.chipAuthenticationStatus));
    // The pass result is shown only when the chip supports active authentication.
    std::printf("active auth     %s\n", passport.activeAuthenticationSupported
                                            ? yesNo(passport.activeAuthenticationPassed)
                                            : "not supported");
    std::printf("signer chain    %s\n", yesNo(passport.passportCorrectlySigned));
    std::printf("SOD signature   %s\n", yesNo(passport.documentSigningCertificateVerified));
    std::printf("hashes match    %s\n", yesNo(passport.passportDataNotTampered));
    // Each verification error goes on its own indented line below the summary.
    for (const std::string& error : passport.verificationErrors) std::printf("  %s\n", error.c_str());
    // Returns 0 whenever the read completes, even if a check printed "no".
    return 0;
  } catch (const Quellora::Error& error) {
    std::fprintf(stderr, "read failed: %s\n", error.what());
    return 1;
  }
}
