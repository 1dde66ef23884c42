#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "chip/crypto/Hashes.h"
#include "chip/lds/DataGroupParser.h"
#include "chip/lds/NFCPassportModel.h"
#include "testing/support/DocumentPKI.h"
#include "testing/virtual_chip/TestPassport.h"
#include "testing/virtual_chip/Tlv.h"

namespace Quellora {

// The files of a test passport decoded into a new read model; `sod` replaces
// its EF.SOD when given.
inline std::unique_ptr<NFCPassportModel> modelOf(const testing::TestPassport& passport,
                                                 std::optional<Bytes> sod = std::nullopt) {
  auto model = std::make_unique<NFCPassportModel>();
  DataGroupParser parser;
  model->addDataGroup(DataGroupId::COM, parser.parseDG(passport.com()));
  for (int number = 1; number <= 16; ++number) {
    try {
      const Bytes& file = passport.dataGroup(number);
      model->addDataGroup(allDataGroupIds()[static_cast<size_t>(number)], parser.parseDG(file));
    } catch (const std::exception&) {  // not on this passport
    }
  }
  model->addDataGroup(DataGroupId::SOD, parser.parseDG(sod.value_or(passport.sod())));
  return model;
}

// A PEM text written to a file of the shared test folder.
inline std::filesystem::path pemFile(const std::string& name, const std::string& pem) {
  auto path = testing::DocumentPKI::shared().folder() / name;
  std::ofstream(path) << pem;
  return path;
}

// EF.SOD around a DER ContentInfo.
inline Bytes sodFile(const Bytes& contentInfo) { return testing::Tlv::encode(0x77, contentInfo); }

// EF.SOD signed by the shared PKI's RSA signer, listing SHA-256 hashes of the
// given data groups of the passport.
inline Bytes sodOverDataGroups(const testing::TestPassport& passport, const std::vector<int>& numbers,
                               const testing::SodOptions& options = {}) {
  std::vector<std::pair<int, Bytes>> hashes;
  for (int number : numbers) hashes.emplace_back(number, calcSHA256Hash(passport.dataGroup(number)));
  const auto& signer = testing::DocumentPKI::shared().rsaSigner();
  Bytes content = testing::ldsSecurityObject("2.16.840.1.101.3.4.2.1", hashes);
  return sodFile(testing::makeSod(content, signer.certificate.get(), signer.key.get(), options));
}

template <class E>
const E* errorAs(const VerificationError& error) {
  return std::get_if<E>(&error);
}

}  // namespace Quellora
