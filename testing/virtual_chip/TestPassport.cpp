/*
 * Builds a test passport's ChipProfile from an MRZ and options. It fills the data-group files,
 * EF.CardAccess, the chip's private keys, then EF.COM and EF.SOD. Order matters: EF.COM lists the
 * tags of the data groups already present, and EF.SOD hashes those files. EF.SOD is signed by the
 * TestPki made first for this passport, so both must come after every data group. Fault options
 * spoil a hash, the signature, the signer or the chip-authentication key.
 */
#include "testing/virtual_chip/TestPassport.h"

#include <stdexcept>

#include "testing/virtual_chip/ChipCrypto.h"
#include "testing/virtual_chip/Der.h"
#include "testing/virtual_chip/JpegFace.h"
#include "testing/virtual_chip/TestKeys.h"
#include "testing/virtual_chip/Tlv.h"

namespace Quellora::testing {
namespace {

// File ids of EF.COM and EF.SOD; data groups live at 0x0100 plus their number.
constexpr uint16_t kCom = 0x011E;
constexpr uint16_t kSod = 0x011D;
// Object identifier of SHA-256, the hash named in the security object.
constexpr const char* kSha256 = "2.16.840.1.101.3.4.2.1";

// Tag of each data group's file, DG1 to DG16.
constexpr uint8_t kDataGroupTags[16] = {0x61, 0x75, 0x63, 0x76, 0x65, 0x66, 0x67, 0x68,
                                        0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70};

// For example, DG1 is 0x0101 and DG14 is 0x010E.
uint16_t fileIdOf(int dataGroup) { return static_cast<uint16_t>(0x0100 + dataGroup); }

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

void append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

Bytes bigEndian(uint64_t value, int size) {
  Bytes out;
  for (int i = size - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  return out;
}

// The header declares the picture's size (JpegFace rounds it up to whole blocks).
Bytes faceRecord(const Bytes& jpeg, int width, int height) {
  Bytes imageInfo{0x01, 0x00};  // full frontal, JPEG
  // Dimensions are rounded up to multiples of 8; for example, 64 stays 64 and 70 becomes 72.
  append(imageInfo, bigEndian((width + 7) / 8 * 8, 2));
  append(imageInfo, bigEndian((height + 7) / 8 * 8, 2));
  append(imageInfo, {0x03, 0x02, 0x00, 0x00, 0x00, 0x00});  // gray 8, digital still camera, device, quality
  // 20 covers this 4-byte length and the 16 zero bytes. imageInfo adds 12 bytes (2+2+2+6) and the
  // JPEG adds its own size.
  Bytes facial = bigEndian(20 + imageInfo.size() + jpeg.size(), 4);
  append(facial, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
  append(facial, imageInfo);
  append(facial, jpeg);
  Bytes record{'F', 'A', 'C', 0x00, '0', '1', '0', 0x00};
  // 14 covers the 8-byte format header, this 4-byte length and the 2-byte face count.
  append(record, bigEndian(14 + facial.size(), 4));
  append(record, bigEndian(1, 2));
  append(record, facial);
  return record;
}

Bytes dataGroup2(int faceWidth, int faceHeight) {
  Bytes header = Der::join({Tlv::encode(0x80, {0x01, 0x01}), Tlv::encode(0x81, {0x02}),
                            Tlv::encode(0x87, {0x01, 0x01}), Tlv::encode(0x88, {0x00, 0x08})});
  Bytes template_ = Tlv::encode(0x7F60, Der::join({Tlv::encode(0xA1, header), Tlv::encode(0x5F2E, faceRecord(JpegFace::encode(faceWidth, faceHeight), faceWidth, faceHeight))}));
  // Nesting is 75, then 7F61 holding a count of 1 and one 7F60 template. That template holds the
  // A1 header and the 5F2E face record.
  return Tlv::encode(0x75, Tlv::encode(0x7F61, Der::join({Tlv::encode(0x02, {0x01}), template_})));
}

Bytes paceInfo(const PaceOption& option) {
  // The SEQUENCE holds the PACE protocol OID, version 2 and the domain parameter id.
  return Der::sequence({Der::oid(option.oid), Der::integer(2), Der::integer(option.parameterId)});
}

std::string chipAuthKeyKind(int parameterId) {
  // Parameter ids 0-2 are DH groups and take the first OID; curve ids take the second.
  return parameterId <= 2 ? "0.4.0.127.0.7.2.2.1.1" : "0.4.0.127.0.7.2.2.1.2";
}

// Walks DG1 to DG16 in order and hashes each present file whole with SHA-256. When
// wrongHashOfDataGroup names a present group, the first digest byte of only that group is
// inverted. An absent number changes nothing. The result is version 0, the algorithm SEQUENCE and
// the list of hashes.
Bytes securityObject(const std::map<uint16_t, Bytes>& files, const TestPassportOptions& options) {
  Bytes hashes;
  for (int n = 1; n <= 16; ++n) {
    auto file = files.find(fileIdOf(n));
    if (file == files.end()) continue;
    Bytes digest = ChipCrypto::sha256(file->second);
    if (options.wrongHashOfDataGroup == n) digest[0] ^= 0xFF;
    append(hashes, Der::sequence({Der::integer(n), Der::octetString(digest)}));
  }
  return Der::sequence({Der::integer(0), Der::sequence({Der::oid(kSha256)}), Der::tlv(0x30, hashes)});
}

}  // namespace

const std::string& TestPassport::specimenMrz() {
  static const std::string mrz =
      "P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<"
      "L898902C36UTO7408122F1204159ZE184226B<<<<<10";
  return mrz;
}

// The second line starts at 44. For the specimen, "L898902C36" + "7408122" + "1204159" gives
// "L898902C3674081221204159".
std::string TestPassport::mrzKeyOf(const std::string& mrz) {
  const std::string line = mrz.substr(44);
  return line.substr(0, 10) + line.substr(13, 7) + line.substr(21, 7);
}

TestPassport TestPassport::make(const std::string& mrzText, const TestPassportOptions& options) {
  std::string mrz;
  for (char c : mrzText) {
    if (c != '\n' && c != '\r') mrz.push_back(c);
  }
  // Line breaks are stripped first, so one 88-character string or two 44-character lines separated
  // by CR or LF both pass.
  if (mrz.size() != 88) throw std::invalid_argument("a passport MRZ has two lines of 44 characters");

  // The PKI is made before any file, since EF.SOD is signed with it at the end.
  TestPassport passport(mrz, TestPki::make({options.expiredSigner, options.unlistedSigner}));
  ChipProfile& profile = passport.profile_;
  profile.mrzKey = mrzKeyOf(mrz);
  profile.bac = options.bac;
  profile.pace = options.pace;
  profile.shortRead = options.shortRead;
  auto& files = profile.files;

  files[fileIdOf(1)] = Tlv::encode(0x61, Tlv::encode(0x5F1F, text(mrz)));
  if (options.faceImage) files[fileIdOf(2)] = dataGroup2(options.faceWidth, options.faceHeight);
  if (options.signatureImage) {
    files[fileIdOf(7)] = Tlv::encode(0x67, Der::join({Tlv::encode(0x02, {0x01}), Tlv::encode(0x5F43, JpegFace::encode(96, 32))}));
  }
  files[fileIdOf(11)] = Tlv::encode(0x6B, Der::join({Tlv::encode(0x5C, {0x5F, 0x0E}), Tlv::encode(0x5F0E, text(options.fullName))}));
  files[fileIdOf(12)] =
      Tlv::encode(0x6C, Der::join({Tlv::encode(0x5C, {0x5F, 0x19}), Tlv::encode(0x5F19, text(options.issuingAuthority))}));

  Bytes paceInfos;
  for (const auto& option : options.pace) append(paceInfos, paceInfo(option));
  // EF.CardAccess exists only when PACE is offered; the same PaceInfos also go into DG14 below.
  if (!options.pace.empty()) profile.cardAccess = Der::tlv(0x31, paceInfos);

  Bytes securityInfos;
  if (options.chipAuthentication) {
    const auto& ca = *options.chipAuthentication;
    TestKeys::Pair key = TestKeys::forParameterId(ca.parameterId);
    // For a clone, a second fresh key for the same parameter id is drawn. The chip then holds a
    // private key that doesn't match the public key published in DG14.
    const Bytes chipKey = options.clonedChipAuthKey ? TestKeys::forParameterId(ca.parameterId).privateKey : key.privateKey;
    profile.chipAuthentication.push_back({ca.protocolOid, ca.keyId, chipKey});
    // The public-key info is the key-kind OID and the SubjectPublicKeyInfo. The protocol info is
    // the protocol OID and version 1. Both get the key id when one is set.
    Bytes publicKeyInfo = Der::join({Der::oid(chipAuthKeyKind(ca.parameterId)), key.publicKeyInfo});
    Bytes info = Der::join({Der::oid(ca.protocolOid), Der::integer(1)});
    if (ca.keyId) {
      append(publicKeyInfo, Der::integer(*ca.keyId));
      append(info, Der::integer(*ca.keyId));
    }
    append(securityInfos, Der::tlv(0x30, publicKeyInfo));
    append(securityInfos, Der::tlv(0x30, info));
  }
  append(securityInfos, paceInfos);
  if (options.activeAuthentication != TestPassportOptions::ActiveAuthKey::none) {
    const bool rsa = options.activeAuthentication == TestPassportOptions::ActiveAuthKey::rsa;
    // An RSA-1024 or P-256 key; DG15 gets the public key and the chip gets the private key. Only
    // the EC case adds a further SecurityInfo to DG14.
    TestKeys::Pair key = rsa ? TestKeys::rsa(1024) : TestKeys::ec("prime256v1");
    profile.activeAuthPrivateKeyDer = key.privateKey;
    profile.activeAuthDigest = "SHA256";
    files[fileIdOf(15)] = Tlv::encode(0x6F, key.publicKeyInfo);
    if (!rsa) {
      append(securityInfos,
             Der::sequence({Der::oid("2.23.136.1.1.5"), Der::integer(1), Der::oid("0.4.0.127.0.7.1.1.4.1.3")}));
    }
  }
  // DG14 is written only when some security info exists.
  if (!securityInfos.empty()) files[fileIdOf(14)] = Tlv::encode(0x6E, Der::tlv(0x31, securityInfos));

  // DG14 and DG15 appear in the tag list only if they were created above; DG1, DG11 and DG12
  // always do.
  Bytes tags;
  for (int n = 1; n <= 16; ++n) {
    if (files.count(fileIdOf(n))) tags.push_back(kDataGroupTags[n - 1]);
  }
  files[kCom] = Tlv::encode(0x60, Der::join({Tlv::encode(0x5F01, text("0107")), Tlv::encode(0x5F36, text("040000")),
                                             Tlv::encode(0x5C, tags)}));
  // EF.COM isn't hashed, because securityObject looks only at data-group ids.
  Bytes signedData = passport.pki_.signSecurityObject(securityObject(files, options), options.badSodSignature);
  files[kSod] = Tlv::encode(0x77, signedData);
  return passport;
}

std::unique_ptr<VirtualChip> TestPassport::chip(std::shared_ptr<ByteSource> random) const {
  return std::make_unique<VirtualChip>(profile_, std::move(random));
}

// at throws std::out_of_range when the file is absent.
const Bytes& TestPassport::dataGroup(int number) const { return profile_.files.at(fileIdOf(number)); }
const Bytes& TestPassport::com() const { return profile_.files.at(kCom); }
const Bytes& TestPassport::sod() const { return profile_.files.at(kSod); }

}  // namespace Quellora::testing
