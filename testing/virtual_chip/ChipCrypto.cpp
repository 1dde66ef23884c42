/*
 * Implements the chip's symmetric primitives on OpenSSL's EVP layer. Every cipher runs through one
 * helper with padding turned off, so callers pad with pad and strip with unpad. The 3DES and AES
 * wrappers pick the EVP cipher from the key length and use a zero IV when none is given. The MACs,
 * key derivation and session MAC are built on these, and every error throws runtime_error with a
 * "chip crypto:" prefix.
 */
#include "testing/virtual_chip/ChipCrypto.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

namespace Quellora::testing {
namespace {

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error("chip crypto: " + what); }

// An empty iv is passed as null, as the ECB modes need; the key must already have the cipher's
// length.
Bytes runCipher(const EVP_CIPHER* cipher, const Bytes& key, const Bytes& iv, const Bytes& data,
                bool encrypt) {
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                     EVP_CIPHER_CTX_free);
  if (!ctx) fail("no cipher context");
  if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), iv.empty() ? nullptr : iv.data(),
                        encrypt ? 1 : 0) != 1) {
    fail("cipher init");
  }
  // With padding off, the final step fails on input that is not a whole number of blocks, which
  // the message at that step reports.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  // The 32 spare bytes leave room for anything update and final write beyond the input length.
  Bytes out(data.size() + 32);
  int len = 0;
  int total = 0;
  if (EVP_CipherUpdate(ctx.get(), out.data(), &len, data.data(), static_cast<int>(data.size())) != 1) {
    fail("cipher update");
  }
  total = len;
  if (EVP_CipherFinal_ex(ctx.get(), out.data() + total, &len) != 1) fail("data is not whole blocks");
  out.resize(static_cast<size_t>(total + len));
  return out;
}

// A 16-byte key K1 K2 becomes K1 K2 K1 by repeating its first 8 bytes; a 24-byte key passes
// through unchanged.
Bytes threeKey(const Bytes& key) {
  if (key.size() == 24) return key;
  if (key.size() == 16) {
    Bytes k = key;
    k.insert(k.end(), key.begin(), key.begin() + 8);
    return k;
  }
  fail("3DES key of " + std::to_string(key.size()) + " bytes");
}

// Repeats the 8 bytes at offset three times; offset 0 takes K1 and offset 8 takes K2 of a 16-byte
// key.
Bytes singleDesAsTriple(const Bytes& key, size_t offset) {
  Bytes k;
  for (int i = 0; i < 3; ++i) k.insert(k.end(), key.begin() + offset, key.begin() + offset + 8);
  return k;
}

// cbc selects CBC, otherwise ECB; any key size other than 16, 24 or 32 throws.
const EVP_CIPHER* aesCipher(size_t keySize, bool cbc) {
  switch (keySize) {
    case 16: return cbc ? EVP_aes_128_cbc() : EVP_aes_128_ecb();
    case 24: return cbc ? EVP_aes_192_cbc() : EVP_aes_192_ecb();
    case 32: return cbc ? EVP_aes_256_cbc() : EVP_aes_256_ecb();
    default: fail("AES key of " + std::to_string(keySize) + " bytes");
  }
}

}  // namespace

Bytes ChipCrypto::digest(std::string_view name, const Bytes& data) {
  const EVP_MD* md = EVP_get_digestbyname(std::string(name).c_str());
  if (!md) fail("unknown digest " + std::string(name));
  // The buffer is sized for the largest digest and trimmed to the real length, 20 bytes for SHA1
  // and 32 for SHA256.
  Bytes out(EVP_MAX_MD_SIZE);
  unsigned int len = 0;
  if (EVP_Digest(data.data(), data.size(), out.data(), &len, md, nullptr) != 1) fail("digest");
  out.resize(len);
  return out;
}

// With block 8, five bytes become data 80 00 00, and eight bytes gain a whole extra block 80 00 00
// 00 00 00 00 00.
Bytes ChipCrypto::pad(const Bytes& data, size_t blockSize) {
  Bytes out = data;
  out.push_back(0x80);
  while (out.size() % blockSize != 0) out.push_back(0x00);
  return out;
}

// Trailing zeros are stripped and an 80 must come next: AB 80 00 gives AB, while AB 00, all zeros
// or empty input give none.
std::optional<Bytes> ChipCrypto::unpad(const Bytes& data) {
  size_t end = data.size();
  while (end > 0 && data[end - 1] == 0x00) --end;
  if (end == 0 || data[end - 1] != 0x80) return std::nullopt;
  return Bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(end - 1));
}

Bytes ChipCrypto::tripleDes(const Bytes& key, const Bytes& iv, const Bytes& data, bool encrypt) {
  // An 8-byte zero IV is used when iv is empty.
  return runCipher(EVP_des_ede3_cbc(), threeKey(key), iv.empty() ? Bytes(8, 0) : iv, data, encrypt);
}

Bytes ChipCrypto::aesCbc(const Bytes& key, const Bytes& iv, const Bytes& data, bool encrypt) {
  // A 16-byte zero IV is used when iv is empty.
  return runCipher(aesCipher(key.size(), true), key, iv.empty() ? Bytes(16, 0) : iv, data, encrypt);
}

Bytes ChipCrypto::aesEncryptBlock(const Bytes& key, const Bytes& block) {
  // ECB with no IV; the input must be whole 16-byte blocks, and each is encrypted separately.
  return runCipher(aesCipher(key.size(), false), key, {}, block, true);
}

Bytes ChipCrypto::retailMac(const Bytes& key, const Bytes& paddedData) {
  // K1 is the first 8 bytes and K2 the next 8; any bytes past 16 are not used.
  if (key.size() < 16) fail("retail MAC key too short");
  if (paddedData.empty() || paddedData.size() % 8 != 0) fail("retail MAC data not padded");
  // Single DES is EDE with three equal keys.
  Bytes chained = runCipher(EVP_des_ede3_cbc(), singleDesAsTriple(key, 0), Bytes(8, 0), paddedData, true);
  // The last 8 bytes of the CBC output are the final chain value, since CBC under K1 with a zero
  // IV chains over every block.
  Bytes last(chained.end() - 8, chained.end());
  // The final step decrypts under K2 and then encrypts under K1.
  last = runCipher(EVP_des_ede3_ecb(), singleDesAsTriple(key, 8), {}, last, false);
  return runCipher(EVP_des_ede3_ecb(), singleDesAsTriple(key, 0), {}, last, true);
}

Bytes ChipCrypto::aesCmac(const Bytes& key, const Bytes& data) {
  std::unique_ptr<EVP_MAC, decltype(&EVP_MAC_free)> mac(EVP_MAC_fetch(nullptr, "CMAC", nullptr),
                                                        EVP_MAC_free);
  if (!mac) fail("no CMAC");
  std::unique_ptr<EVP_MAC_CTX, decltype(&EVP_MAC_CTX_free)> ctx(EVP_MAC_CTX_new(mac.get()),
                                                                EVP_MAC_CTX_free);
  // The CMAC cipher name follows the key length, and any other size throws before init.
  std::string cipherName = key.size() == 16 ? "AES-128-CBC" : key.size() == 24 ? "AES-192-CBC" : "AES-256-CBC";
  if (key.size() != 16 && key.size() != 24 && key.size() != 32) fail("CMAC key size");
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_CIPHER, cipherName.data(), 0),
      OSSL_PARAM_construct_end()};
  if (!ctx || EVP_MAC_init(ctx.get(), key.data(), key.size(), params) != 1) fail("CMAC init");
  if (EVP_MAC_update(ctx.get(), data.data(), data.size()) != 1) fail("CMAC update");
  // The CMAC result is one AES block of 16 bytes.
  Bytes out(16);
  size_t len = 0;
  if (EVP_MAC_final(ctx.get(), out.data(), &len, out.size()) != 1) fail("CMAC final");
  out.resize(len);
  return out;
}

Bytes ChipCrypto::deriveKey(const Bytes& seed, uint32_t counter, CipherFamily family, int keyBits) {
  Bytes input = seed;
  // The counter is appended big-endian, so 1 becomes 00 00 00 01.
  for (int shift = 24; shift >= 0; shift -= 8) input.push_back(static_cast<uint8_t>(counter >> shift));
  // keyBits is only consulted for AES.
  if (family == CipherFamily::tripleDes) {
    Bytes d = sha1(input);
    Bytes key(d.begin(), d.begin() + 24);
    std::copy(d.begin(), d.begin() + 8, key.begin() + 16);
    return key;
  }
  if (keyBits == 128) {
    // AES-128 keeps the first 16 of SHA-1's 20 bytes.
    Bytes d = sha1(input);
    return Bytes(d.begin(), d.begin() + 16);
  }
  if (keyBits != 192 && keyBits != 256) fail("AES key length " + std::to_string(keyBits));
  Bytes d = sha256(input);
  // AES-192 takes the first 24 bytes of SHA-256 and AES-256 all 32.
  return Bytes(d.begin(), d.begin() + keyBits / 8);
}

Bytes ChipCrypto::sessionMac(CipherFamily family, const Bytes& key, const Bytes& data) {
  // The data is padded to 8 bytes for 3DES or 16 for AES; the 16-byte CMAC is cut to 8, and the
  // retail MAC is already 8 bytes.
  Bytes padded = pad(data, blockSize(family));
  Bytes mac = family == CipherFamily::aes ? aesCmac(key, padded) : retailMac(key, padded);
  mac.resize(8);
  return mac;
}

Bytes ChipCrypto::xorBytes(const Bytes& a, const Bytes& b) {
  // Both inputs must have the same length; unequal inputs throw instead of being truncated.
  if (a.size() != b.size()) fail("xor of different lengths");
  Bytes out(a.size());
  for (size_t i = 0; i < a.size(); ++i) out[i] = a[i] ^ b[i];
  return out;
}

}  // namespace Quellora::testing
