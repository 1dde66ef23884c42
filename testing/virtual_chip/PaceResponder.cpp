/*
 * Runs the chip's half of PACE as a state machine over the data of four commands, which must
 * arrive in the order nonce, mapping, key exchange, token. State keeps the suite, the domain, the
 * password-derived key and whatever each step produces for the next one. step checks the 7C
 * wrapper and the expected inner tag, then dispatches. Any refusal sets failed_, after which every
 * later call is refused too. After a matching token, the answer carries a SecureChannel built from
 * the session keys.
 */
#include "testing/virtual_chip/PaceResponder.h"

#include <algorithm>

#include <openssl/crypto.h>

#include "testing/virtual_chip/ChipCrypto.h"
#include "testing/virtual_chip/Der.h"
#include "testing/virtual_chip/KeyAgreementDomain.h"
#include "testing/virtual_chip/Tlv.h"

namespace Quellora::testing {
namespace {

constexpr std::string_view kPacePrefix = "0.4.0.127.0.7.2.2.4.";

struct Suite {
  bool generic = false;
  CipherFamily family = CipherFamily::aes;
  int keyBits = 128;
};

// Accepts only the prefix followed by exactly two single digits, mapping and cipher, separated by
// a dot. For example, ...4.2.2 gives AES-128 and ...4.1.1 gives 3DES, and mapping digits 1 and 2
// both give the generic mapping.
std::optional<Suite> suiteOf(const std::string& oid) {
  if (oid.size() != kPacePrefix.size() + 3 || oid.compare(0, kPacePrefix.size(), kPacePrefix) != 0 ||
      oid[kPacePrefix.size() + 1] != '.') {
    return std::nullopt;
  }
  char mapping = oid[kPacePrefix.size()];
  char cipher = oid[kPacePrefix.size() + 2];
  if (mapping != '1' && mapping != '2') return std::nullopt;
  switch (cipher) {
    case '1': return Suite{true, CipherFamily::tripleDes, 128};
    case '2': return Suite{true, CipherFamily::aes, 128};
    case '3': return Suite{true, CipherFamily::aes, 192};
    case '4': return Suite{true, CipherFamily::aes, 256};
    default: return std::nullopt;
  }
}

enum class Step { nonce, mapping, keyExchange, token };

}  // namespace

struct PaceResponder::State {
  State(PaceOption o, Suite s, KeyAgreementDomain d, Bytes key)
      : option(std::move(o)), suite(s), domain(std::move(d)), passwordKey(std::move(key)) {}
  PaceOption option;
  Suite suite;
  KeyAgreementDomain domain;
  Bytes passwordKey;
  Step next = Step::nonce;
  Bytes nonce;
  std::optional<KeyAgreementDomain> mapped;
  Bytes chipPublicKey;
  Bytes terminalPublicKey;
  Bytes ksEnc;
  Bytes ksMac;
};

bool PaceResponder::supports(const std::string& oid) { return suiteOf(oid).has_value(); }

PaceResponder::PaceResponder(const PaceOption& option, const std::string& password, ByteSource& random)
    : random_(random) {
  auto suite = suiteOf(option.oid);
  if (!suite) throw std::invalid_argument("unsupported PACE suite " + option.oid);
  // The password key comes from SHA-1 of the password, derived with counter 3, which keeps it
  // apart from the session keys derived with 1 and 2.
  Bytes seed = ChipCrypto::sha1(Bytes(password.begin(), password.end()));
  state_ = std::make_unique<State>(option, *suite, KeyAgreementDomain::standard(option.parameterId),
                                   ChipCrypto::deriveKey(seed, 3, suite->family, suite->keyBits));
}

PaceResponder::~PaceResponder() = default;

PaceResponder::Answer PaceResponder::fail(uint16_t sw) {
  failed_ = true;
  return Answer{{}, sw, std::nullopt};
}

PaceResponder::Answer PaceResponder::step(const Bytes& commandData) {
  // After a failure or a finished run, every command gets 6985.
  if (failed_ || done_) return fail(0x6985);
  auto outer = Tlv::read(commandData);
  // The data must be one 7C object and nothing more; its content is either empty or exactly one
  // inner object.
  if (!outer || outer->tag != 0x7C || outer->encodedSize != commandData.size()) return fail(0x6A80);
  std::optional<Tlv> inner;
  if (!outer->value.empty()) {
    inner = Tlv::read(outer->value);
    if (!inner || inner->encodedSize != outer->value.size()) return fail(0x6A80);
  }
  switch (state_->next) {
    case Step::nonce:
      // The first step carries an empty 7C; any object inside it is refused.
      return inner ? fail(0x6A80) : encryptedNonce();
    case Step::mapping:
      return inner && inner->tag == 0x81 ? mapNonce(inner->value) : fail(0x6A80);
    case Step::keyExchange:
      return inner && inner->tag == 0x83 ? exchangeKeys(inner->value) : fail(0x6A80);
    case Step::token:
      return inner && inner->tag == 0x85 ? checkToken(inner->value) : fail(0x6A80);
  }
  return fail(0x6985);
}

PaceResponder::Answer PaceResponder::encryptedNonce() {
  State& s = *state_;
  // The nonce is one cipher block long and is sent only in encrypted form, under the password key.
  s.nonce = random_.take(ChipCrypto::blockSize(s.suite.family));
  Bytes z = s.suite.family == CipherFamily::aes ? ChipCrypto::aesCbc(s.passwordKey, {}, s.nonce, true)
                                                : ChipCrypto::tripleDes(s.passwordKey, {}, s.nonce, true);
  s.next = Step::mapping;
  return Answer{Tlv::encode(0x7C, Tlv::encode(0x80, z)), 0x9000, std::nullopt};
}

PaceResponder::Answer PaceResponder::mapNonce(const Bytes& terminalMappingKey) {
  State& s = *state_;
  // A fresh mapping key pair: the chip's mapping public key is computed in the original domain,
  // while the nonce and the terminal's key define the mapped domain.
  Bytes privateKey = s.domain.newPrivateKey(random_);
  s.mapped = s.domain.mapNonce(s.nonce, privateKey, terminalMappingKey);
  if (!s.mapped) return fail(0x6A80);
  s.next = Step::keyExchange;
  return Answer{Tlv::encode(0x7C, Tlv::encode(0x82, s.domain.publicKey(privateKey))), 0x9000, std::nullopt};
}

PaceResponder::Answer PaceResponder::exchangeKeys(const Bytes& terminalKey) {
  State& s = *state_;
  Bytes privateKey = s.mapped->newPrivateKey(random_);
  s.chipPublicKey = s.mapped->publicKey(privateKey);
  auto secret = s.mapped->sharedSecret(privateKey, terminalKey);
  // A terminal key equal to the chip's own key is refused, as is one that fails checking.
  if (!secret || terminalKey == s.chipPublicKey) return fail(0x6A80);
  s.terminalPublicKey = terminalKey;
  s.ksEnc = ChipCrypto::deriveKey(*secret, 1, s.suite.family, s.suite.keyBits);
  s.ksMac = ChipCrypto::deriveKey(*secret, 2, s.suite.family, s.suite.keyBits);
  s.next = Step::token;
  return Answer{Tlv::encode(0x7C, Tlv::encode(0x84, s.chipPublicKey)), 0x9000, std::nullopt};
}

Bytes PaceResponder::token(const Bytes& publicKey) const {
  const State& s = *state_;
  const bool elliptic = s.domain.elliptic();
  // A DH value enters the token as an unsigned integer of minimal length, however it came in.
  const auto significant = elliptic ? publicKey.begin() : std::find_if(publicKey.begin(), publicKey.end(), [](uint8_t b) { return b != 0; });
  // The key object holds the suite's object identifier and the public key, under 86 for a point or
  // 84 for a DH value, all inside 7F49.
  Bytes keyObject = Tlv::encode(
      0x7F49, Der::join({Der::oid(s.option.oid), Tlv::encode(elliptic ? 0x86 : 0x84, Bytes(significant, publicKey.end()))}));
  Bytes mac = s.suite.family == CipherFamily::aes ? ChipCrypto::aesCmac(s.ksMac, keyObject)
                                                  : ChipCrypto::retailMac(s.ksMac, ChipCrypto::pad(keyObject, 8));
  // Only the first 8 bytes of the MAC form the token.
  mac.resize(8);
  return mac;
}

PaceResponder::Answer PaceResponder::checkToken(const Bytes& terminalToken) {
  State& s = *state_;
  // The terminal's token must be the MAC over the chip's ephemeral key; CRYPTO_memcmp compares in
  // constant time.
  Bytes expected = token(s.chipPublicKey);
  if (terminalToken.size() != expected.size() ||
      CRYPTO_memcmp(terminalToken.data(), expected.data(), expected.size()) != 0) {
    return fail(0x6300);
  }
  done_ = true;
  // The chip answers with its own token over the terminal's key and hands over the new channel.
  return Answer{Tlv::encode(0x7C, Tlv::encode(0x86, token(s.terminalPublicKey))), 0x9000,
                SecureChannel(s.suite.family, s.ksEnc, s.ksMac, 0)};
}

}  // namespace Quellora::testing
