#pragma once

#include <memory>
#include <string>

#include "quellora/Bytes.h"
#include "testing/virtual_chip/ByteSource.h"
#include "testing/virtual_chip/ChipProfile.h"
#include "testing/virtual_chip/TestPassportOptions.h"
#include "testing/virtual_chip/TestPki.h"
#include "testing/virtual_chip/VirtualChip.h"

namespace Quellora::testing {

// A complete test passport: chip files, chip keys, and the PKI that signed it.
class TestPassport {
 public:
  // mrz: the two 44-character lines of a passport, with or without a line break.
  static TestPassport make(const std::string& mrz, const TestPassportOptions& options = {});
  // The ICAO specimen, Anna Maria Eriksson of Utopia.
  static const std::string& specimenMrz();
  // Document number, birth date and expiry date, each with its check digit.
  static std::string mrzKeyOf(const std::string& mrz);

  std::unique_ptr<VirtualChip> chip(std::shared_ptr<ByteSource> random = nullptr) const;

  const ChipProfile& profile() const { return profile_; }
  const std::string& mrz() const { return mrz_; }
  const std::string& mrzKey() const { return profile_.mrzKey; }
  // Data group 1-16 as its file holds it; throws when the passport has none.
  const Bytes& dataGroup(int number) const;
  const Bytes& com() const;
  const Bytes& sod() const;
  const TestPki& pki() const { return pki_; }
  const std::string& masterListPem() const { return pki_.masterListPem(); }

 private:
  TestPassport(std::string mrz, TestPki pki) : mrz_(std::move(mrz)), pki_(std::move(pki)) {}

  std::string mrz_;
  TestPki pki_;
  ChipProfile profile_;
};

}  // namespace Quellora::testing
