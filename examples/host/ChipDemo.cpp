/*
 * Reads an electronic passport with PassportReader and prints its data and each check's outcome.
 * readChipDemo picks the source. Given an MRZ key and a present PC/SC reader, it reads the real
 * passport with no master list. Otherwise it builds the specimen test passport on a virtual chip,
 * writes that passport's master list to a temporary PEM file and reads through an in-process
 * session provider. A read passes only when the signer chain, the SOD signature and the data-group
 * hashes all verify; chip and active authentication are printed but not required.
 */
#include "ChipDemo.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "chip/access/PassportReader.h"
#include "platform/nfc/InProcessSessionProvider.h"
#include "platform/nfc/PcscSessionProvider.h"
#include "testing/support/TemporaryFolder.h"
#include "testing/support/VirtualChipTag.h"
#include "testing/virtual_chip/TestPassport.h"

namespace {

const char* statusText(Quellora::PassportAuthenticationStatus status) {
  switch (status) {
    case Quellora::PassportAuthenticationStatus::success: return "success";
    case Quellora::PassportAuthenticationStatus::failed: return "failed";
    case Quellora::PassportAuthenticationStatus::notDone: return "not done";
  }
  // This is reached only for a value outside the three enumerators.
  return "?";
}

const char* yesNo(bool value) { return value ? "passed" : "FAILED"; }

std::string accessPath(Quellora::NFCPassportModel& model) {
  using Quellora::PassportAuthenticationStatus;
  // A successful PACE is reported as PACE, a failed PACE as a fall back to BAC, and not done as
  // BAC alone.
  if (model.PACEStatus() == PassportAuthenticationStatus::success) return "PACE";
  if (model.PACEStatus() == PassportAuthenticationStatus::failed) return "PACE failed, then BAC";
  return "BAC";
}

void printModel(Quellora::NFCPassportModel& model) {
  std::printf("  holder           %s, %s\n", model.lastName().c_str(), model.firstName().c_str());
  std::printf("  document         %s %s, issued by %s\n", model.documentType().c_str(), model.documentNumber().c_str(),
              model.issuingAuthority().c_str());
  std::printf("  nationality      %s\n", model.nationality().c_str());
  std::printf("  born             %s, sex %s\n", model.dateOfBirth().c_str(), model.gender().c_str());
  std::printf("  expires          %s\n", model.documentExpiryDate().c_str());
  if (const auto face = model.passportImage()) {
    std::printf("  face image       %.0f x %.0f pixels\n", face->size().width, face->size().height);
  } else {
    std::printf("  face image       absent\n");
  }
  std::printf("  access control   %s\n", accessPath(model).c_str());
  std::printf("  chip auth        %s\n", statusText(model.chipAuthenticationStatus()));
  std::printf("  active auth      %s\n",
              model.activeAuthenticationSupported() ? yesNo(model.activeAuthenticationPassed()) : "not supported");
  std::printf("  passive auth     signer chain %s, SOD signature %s, data-group hashes %s\n",
              yesNo(model.passportCorrectlySigned()), yesNo(model.documentSigningCertificateVerified()),
              yesNo(model.passportDataNotTampered()));
}

bool passed(Quellora::NFCPassportModel& model) {
  return model.passportCorrectlySigned() && model.passportDataNotTampered() && model.documentSigningCertificateVerified();
}

// A real passport: without a master list its signer chain stays unverified.
bool readPcscPassport(const std::shared_ptr<Quellora::platform::PcscSessionProvider>& sessions, const std::string& mrzKey) {
  std::printf("\nChip read: passport on a PC/SC reader (present it now)\n");
  // With no master list the signer chain check cannot pass, so passed returns false for a real
  // passport.
  Quellora::PassportReader reader(std::nullopt, sessions);
  try {
    auto model = reader.readPassport(mrzKey);
    printModel(*model);
    // Any std::exception from the read is printed and counted as a failure.
    return passed(*model);
  } catch (const std::exception& error) {
    std::printf("  read failed: %s\n", error.what());
    return false;
  }
}

}  // namespace

std::shared_ptr<Quellora::NFCPassportModel> readVirtualChip(const std::string& mrz, const std::string& mrzKey) {
  const auto passport = Quellora::testing::TestPassport::make(mrz);
  std::shared_ptr<Quellora::testing::VirtualChip> chip = passport.chip();
  // The folder lives until the function returns, which covers the whole read.
  const Quellora::testing::TemporaryFolder folder("quellora-demo");
  const auto masterList = folder.path() / "masterlist.pem";
  // The temporary stream is flushed and closed at the end of this statement, before the reader is
  // built to load the file.
  std::ofstream(masterList) << passport.masterListPem();
  auto sessions = std::make_shared<Quellora::platform::InProcessSessionProvider>(
      [chip] { return std::make_shared<Quellora::testing::VirtualChipTag>(chip); });
  Quellora::PassportReader reader(masterList, sessions);
  try {
    auto model = reader.readPassport(mrzKey);
    printModel(*model);
    // A read error and failed verification both return nullptr; only the printed lines tell them
    // apart.
    return passed(*model) ? model : nullptr;
  } catch (const std::exception& error) {
    std::printf("  read failed: %s\n", error.what());
    return nullptr;
  }
}

bool readChipDemo(const std::optional<std::string>& mrzKey) {
  if (mrzKey) {
    auto sessions = std::make_shared<Quellora::platform::PcscSessionProvider>();
    // Without a reader the given key is dropped and the specimen is read instead.
    if (sessions->readingAvailable()) return readPcscPassport(sessions, *mrzKey);
    std::printf("\nNo PC/SC reader present: reading the virtual chip instead\n");
  }
  std::printf("\nChip read: test passport on the virtual chip\n");
  const std::string& specimen = Quellora::testing::TestPassport::specimenMrz();
  // The key is derived from the specimen's own MRZ, so it matches the virtual chip.
  return readVirtualChip(specimen, Quellora::testing::TestPassport::mrzKeyOf(specimen)) != nullptr;
}
