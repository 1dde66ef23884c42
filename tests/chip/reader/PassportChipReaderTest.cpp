/*
 * Exercises the public PassportChipReader end to end against a virtual chip built from a test
 * passport. PublicReader wires a PassportChipReader::Impl to an in-process session provider whose
 * factory resets the chip and hands out a new virtual tag for each session, optionally with the
 * passport's master list written to a temporary PEM file. The tests read the specimen and check
 * its data and authentication flags, and spoil the passport in several ways to see each
 * passive-authentication flag move on its own. They also feed missing, empty and broken
 * master-list files to the constructor and check the exact refusal text.
 */
#include "quellora/PassportChipReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>

#include "chip/access/PassportChipReaderImpl.h"
#include "platform/nfc/InProcessSessionProvider.h"
#include "testing/support/OnATerminal.h"
#include "testing/support/TemporaryFolder.h"
#include "testing/support/VirtualChipTag.h"
#include "testing/virtual_chip/TestPassport.h"

namespace Quellora {
namespace {

using testing::TestPassport;
using testing::TestPassportOptions;
using Status = PassportAuthenticationStatus;

// The public reader over a test passport's chip, trusting the passport's
// master list when `trusted` is set.
struct PublicReader {
  // Members are initialised in declaration order, so folder, passport and chip exist before reader
  // is built. That lets masterListFile() use folder and passport, and the factory's captured
  // `this` finds chip already set.
  explicit PublicReader(const TestPassportOptions& options = {}, bool trusted = true)
      : passport(TestPassport::make(TestPassport::specimenMrz(), options)),
        chip(passport.chip()),
        reader(std::make_unique<PassportChipReader::Impl>(
            trusted ? std::optional(masterListFile()) : std::nullopt,
            std::make_shared<platform::InProcessSessionProvider>([this] {
              // Resetting before each session gives every read a chip in its starting state.
              chip->reset();
              return std::make_shared<testing::VirtualChipTag>(chip);
            }))) {}

  // Writes the master list as PEM into the temporary folder and returns its path. The ofstream
  // temporary is destroyed at the end of the statement, which flushes and closes the file before
  // the path is handed on.
  std::filesystem::path masterListFile() const {
    auto path = folder.path() / "masterlist.pem";
    std::ofstream(path) << passport.masterListPem();
    return path;
  }

  testing::TemporaryFolder folder{"quellora-public-reader"};
  TestPassport passport;
  std::shared_ptr<testing::VirtualChip> chip;
  // Declared last, so it is destroyed first and goes before the chip and folder it uses.
  PassportChipReader reader;
};

TEST(PassportChipReaderTest, AGenuinePassportPassesEveryCheck) {
  PublicReader genuine;
  ASSERT_TRUE(genuine.reader.readerAvailable());
  PassportChipData data = genuine.reader.read(genuine.passport.mrzKey());

  EXPECT_EQ(data.lastName, "ERIKSSON");
  EXPECT_EQ(data.firstName, "ANNA MARIA");
  EXPECT_EQ(data.documentNumber, "L898902C3");
  EXPECT_EQ(data.issuingAuthority, "UTO");
  EXPECT_EQ(data.dateOfBirth, "740812");
  EXPECT_EQ(data.documentExpiryDate, "120415");
  EXPECT_EQ(data.passportMRZ, TestPassport::specimenMrz());
  ASSERT_TRUE(data.faceImage.has_value());
  EXPECT_FALSE(data.faceImage->empty());
  EXPECT_NE(std::find(data.dataGroupsRead.begin(), data.dataGroupsRead.end(), "DG1"), data.dataGroupsRead.end());
  EXPECT_NE(std::find(data.dataGroupsRead.begin(), data.dataGroupsRead.end(), "DG14"), data.dataGroupsRead.end());

  // With PACE succeeding the reader does not run BAC, so the BAC status stays notDone.
  EXPECT_EQ(data.PACEStatus, Status::success);
  EXPECT_EQ(data.BACStatus, Status::notDone);
  EXPECT_EQ(data.chipAuthenticationStatus, Status::success);
  EXPECT_TRUE(data.activeAuthenticationSupported);
  EXPECT_TRUE(data.activeAuthenticationPassed);
  EXPECT_TRUE(data.passportCorrectlySigned);
  EXPECT_TRUE(data.documentSigningCertificateVerified);
  EXPECT_TRUE(data.passportDataNotTampered);
  EXPECT_TRUE(data.verificationErrors.empty());
}

// Each passive-authentication flag answers for its own check.
TEST(PassportChipReaderTest, PassiveAuthenticationFlagsTellTheChainTheSignatureAndTheHashesApart) {
  struct Case {
    const char* name;
    TestPassportOptions options;
    bool trusted;
    bool chain;
    bool signature;
    bool hashes;
    bool errors;
  };
  TestPassportOptions unlisted;
  unlisted.unlistedSigner = true;
  TestPassportOptions badSignature;
  badSignature.badSodSignature = true;
  TestPassportOptions wrongHash;
  wrongHash.wrongHashOfDataGroup = 2;
  // After the name come the options, whether a master list is given, and the expected
  // passportCorrectlySigned, documentSigningCertificateVerified, passportDataNotTampered, and
  // whether verificationErrors is non-empty. A bad SOD signature also clears the hashes flag. A
  // wrong DG2 hash leaves both signature flags set and clears only the hashes flag.
  const Case cases[] = {
      {"signer not in the master list", unlisted, true, false, true, true, true},
      {"no master list: the chain is not checked", {}, false, false, true, true, true},
      {"bad SOD signature", badSignature, true, true, false, false, true},
      {"wrong DG2 hash", wrongHash, true, true, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new reader and passport per case, so one case's faults never reach the next.
    PublicReader spoilt(c.options, c.trusted);
    PassportChipData data = spoilt.reader.read(spoilt.passport.mrzKey());
    EXPECT_EQ(data.passportCorrectlySigned, c.chain);
    EXPECT_EQ(data.documentSigningCertificateVerified, c.signature);
    EXPECT_EQ(data.passportDataNotTampered, c.hashes);
    EXPECT_EQ(!data.verificationErrors.empty(), c.errors);
    // Chip authentication does not depend on passive authentication and succeeds in every case.
    EXPECT_EQ(data.chipAuthenticationStatus, Status::success);
  }
}

TEST(PassportChipReaderTest, WithoutAMasterListTheErrorsSayThatNoTrustAnchorsWereGiven) {
  PublicReader untrusted({}, false);
  PassportChipData data = untrusted.reader.read(untrusted.passport.mrzKey());
  // Exactly one error: without a master list only the trust-anchor check is skipped, while the
  // signature and hashes still pass.
  ASSERT_EQ(data.verificationErrors.size(), 1u);
  EXPECT_EQ(data.verificationErrors[0],
            "No master list was given: the document signer certificate was not checked against any trust anchor");
}

// A master list that cannot serve as trust anchors is refused before any read, with the reason.
TEST(PassportChipReaderTest, AMasterListThatIsMissingBrokenOrWithoutCertificatesIsRefusedAtConstruction) {
  testing::TemporaryFolder folder{"quellora-master-lists"};
  const auto file = [&folder](const std::string& name, const std::string& content) {
    const auto path = folder.path() / name;
    std::ofstream(path) << content;
    return path;
  };
  const std::string good = TestPassport::make(TestPassport::specimenMrz()).masterListPem();
  // Counts the occurrences of `what` in `text`. The counts turn the good list into the block
  // number and line number the error must report.
  const auto count = [](const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  const size_t goodBlocks = count(good, "-----BEGIN "), goodLines = count(good, "\n");
  ASSERT_GT(goodBlocks, 0u);
  const std::string after = " (CERTIFICATE) at line " + std::to_string(goodLines + 1);
  const std::string badBase64 = "-----BEGIN CERTIFICATE-----\n#### not base64 ####\n-----END CERTIFICATE-----\n";
  const std::string notDer = "-----BEGIN CERTIFICATE-----\naGVsbG8gd29ybGQ=\n-----END CERTIFICATE-----\n";  // "hello world"
  const std::string noEnd = "-----BEGIN CERTIFICATE-----\naGVsbG8gd29ybGQ=\n";
  // A missing path, a file with no PEM block, an empty file and a directory are all refused as
  // holding no usable certificate. The broken-block cases report the first bad block by its
  // 1-based index and starting line. That holds both when it follows the good blocks and, as in
  // not-der.pem, when it comes first after two lines of plain text.
  const struct {
    std::filesystem::path path;
    std::string reason;
  } cases[] = {
      {folder.path() / "missing.pem", "does not exist"},
      {file("notes.pem", "not a certificate\n"), "holds no PEM certificate"},
      {file("empty.pem", ""), "holds no PEM certificate"},
      {folder.path(), "holds no PEM certificate"},
      {file("bad-base64.pem", good + badBase64), "holds a broken PEM block: block " + std::to_string(goodBlocks + 1) + after},
      {file("not-der.pem", "Master list\n\n" + notDer + good), "holds a broken PEM block: block 1 (CERTIFICATE) at line 3"},
      {file("no-end.pem", good + noEnd), "holds a broken PEM block: block " + std::to_string(goodBlocks + 1) + after},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      // Construction alone must throw; reaching the next line means the file was accepted.
      PassportChipReader reader(c.path);
      ADD_FAILURE() << "accepted";
    } catch (const Error& error) {
      // The message names the path exactly as given, then the reason.
      EXPECT_EQ(std::string(error.what()),
                "PassportChipReader: the master list " + c.path.string() + " " + c.reason);
    }
  }
}

// A master list whose second block is the first one with encryption headers: read by
// a process that has a terminal, the kit asks it for no pass phrase (OpenSSL's default
// would, and wait), and the block is a broken block that says it is encrypted.
TEST(PassportChipReaderTest, AnEncryptedBlockIsABrokenBlockAndNoPassPhraseIsAskedFor) {
  testing::TemporaryFolder folder{"quellora-master-lists"};
  const std::string good = TestPassport::make(TestPassport::specimenMrz()).masterListPem();
  // Takes the good list's first certificate up to and including its END line. The file holds that
  // block plain and then a copy with encryption headers, so the encrypted copy is block 2 and
  // starts on line firstLines + 1.
  const size_t end = good.find("-----END CERTIFICATE-----\n");
  ASSERT_NE(end, std::string::npos);
  const std::string first = good.substr(0, end + std::string("-----END CERTIFICATE-----\n").size());
  const auto path = folder.path() / "encrypted.pem";
  std::ofstream(path) << first << testing::withEncryptionHeaders(first);
  const size_t firstLines = static_cast<size_t>(std::count(first.begin(), first.end(), '\n'));

  // The constructor's outcome, either its error text or "accepted", is what the run prints.
  // run.ended being false means the process was still waiting, as a pass-phrase prompt would leave
  // it.
  const testing::SaidOnATerminal run = testing::sayOnATerminal([&path] {
    try {
      PassportChipReader reader(path);
      return std::string("accepted");
    } catch (const Error& error) {
      return std::string(error.what());
    }
  });
  EXPECT_TRUE(run.ended) << "still waiting after printing: " << run.output;
  EXPECT_EQ(run.output, "PassportChipReader: the master list " + path.string() +
                            " holds a broken PEM block: block 2 (CERTIFICATE) at line " + std::to_string(firstLines + 1) +
                            ", which is encrypted (the kit asks for no pass phrase)");
}

TEST(PassportChipReaderTest, AWrongKeyFailsTheReadWithAKitError) {
  PublicReader genuine;
  // A key that does not match the specimen passport makes read() throw the kit's error type
  // instead of returning data.
  EXPECT_THROW(genuine.reader.read("L898902C<369080619406236"), Error);
}

}  // namespace
}  // namespace Quellora
