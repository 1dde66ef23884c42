// The checksums and one command protection of secure messaging through the kit
// (a session's contexts), each beside the same work as direct EVP calls on
// contexts keyed once.
#include <benchmark/benchmark.h>

#include <openssl/core_names.h>
#include <openssl/evp.h>

#include "chip/crypto/OpenSslHandles.h"
#include "chip/crypto/SessionCrypto.h"
#include "chip/transport/SecureMessaging.h"

namespace {

using namespace Quellora;

const Bytes kKey16(16, 0x5A);
const Bytes kOtherKey16{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};

// The context is keyed once, with no IV. Padding is off, so each update returns exactly as many
// bytes as whole blocks it is given.
openssl::CipherContext keyed(const EVP_CIPHER* cipher, const Bytes& key, int encrypt) {
  openssl::CipherContext context(EVP_CIPHER_CTX_new());
  EVP_CipherInit_ex(context.get(), cipher, nullptr, key.data(), nullptr, encrypt);
  EVP_CIPHER_CTX_set_padding(context.get(), 0);
  return context;
}

// AES-128 CMAC is keyed once here. Later calls re-initialise it without a key, so the key setup
// stays out of the timing.
openssl::MacContext keyedCmac(const Bytes& key) {
  openssl::Mac mac(EVP_MAC_fetch(nullptr, OSSL_MAC_NAME_CMAC, nullptr));
  openssl::MacContext context(EVP_MAC_CTX_new(mac.get()));
  OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_CIPHER, const_cast<char*>("AES-128-CBC"), 0),
                         OSSL_PARAM_construct_end()};
  EVP_MAC_init(context.get(), key.data(), key.size(), params);
  return context;
}

// Initialising with a null key restarts the MAC under the stored key, so each call computes a
// fresh 16-byte tag.
Bytes directCmac(EVP_MAC_CTX* context, const Bytes& message) {
  Bytes output(16);
  size_t length = 0;
  EVP_MAC_init(context, nullptr, 0, nullptr);
  EVP_MAC_update(context, message.data(), message.size());
  EVP_MAC_final(context, output.data(), &length, output.size());
  return output;
}

// Only the IV is replaced, and -1 keeps the context's direction. With padding off, a single update
// writes every block; the 32 and 256 byte messages are whole blocks for both DES and AES.
Bytes directCbc(EVP_CIPHER_CTX* context, const Bytes& message, const uint8_t* iv) {
  Bytes output(message.size());
  int moved = 0;
  EVP_CipherInit_ex(context, nullptr, nullptr, nullptr, iv, -1);
  EVP_CipherUpdate(context, output.data(), &moved, message.data(), static_cast<int>(message.size()));
  return output;
}

void BM_AesCmac_Kit(benchmark::State& state) {
  auto crypto = SessionCrypto::make(SecureMessagingSupportedAlgorithms::AES, kKey16, kOtherKey16);
  const Bytes message(static_cast<size_t>(state.range(0)), 0x42);
  for (auto _ : state) benchmark::DoNotOptimize(crypto->mac(message));
}

void BM_AesCmac_DirectEvp(benchmark::State& state) {
  openssl::MacContext context = keyedCmac(kOtherKey16);
  const Bytes message(static_cast<size_t>(state.range(0)), 0x42);
  for (auto _ : state) benchmark::DoNotOptimize(directCmac(context.get(), message));
}

void BM_RetailMac_Kit(benchmark::State& state) {
  auto crypto = SessionCrypto::make(SecureMessagingSupportedAlgorithms::DES, kKey16, kOtherKey16);
  const Bytes message(static_cast<size_t>(state.range(0)), 0x42);
  for (auto _ : state) benchmark::DoNotOptimize(crypto->mac(message));
}

void BM_RetailMac_DirectEvp(benchmark::State& state) {
  // K1 and K2 each repeat one 8-byte half three times, so triple DES under them works as single
  // DES. The steps below are the ISO 9797-1 retail MAC: CBC under K1, then the last block
  // decrypted with K2 and encrypted with K1.
  Bytes k1, k2;
  for (int i = 0; i < 3; ++i) {
    k1.insert(k1.end(), kOtherKey16.begin(), kOtherKey16.begin() + 8);
    k2.insert(k2.end(), kOtherKey16.begin() + 8, kOtherKey16.end());
  }
  openssl::CipherContext chain = keyed(EVP_des_ede3_cbc(), k1, 1);
  openssl::CipherContext decryptK2 = keyed(EVP_des_ede3_ecb(), k2, 0);
  openssl::CipherContext encryptK1 = keyed(EVP_des_ede3_ecb(), k1, 1);
  const Bytes message(static_cast<size_t>(state.range(0)), 0x42);
  const uint8_t zeros[8] = {};
  for (auto _ : state) {
    Bytes y = directCbc(chain.get(), message, zeros);
    uint8_t b[8];
    uint8_t a[8];
    int moved = 0;
    // The last 8 bytes of the CBC output are the final chained block.
    EVP_CipherUpdate(decryptK2.get(), b, &moved, y.data() + y.size() - 8, 8);
    EVP_CipherUpdate(encryptK1.get(), a, &moved, b, 8);
    benchmark::DoNotOptimize(Bytes(a, a + 8));
  }
}

// SELECT of a file (data 01 1E, no Le) under AES-128.
const platform::CommandApdu kSelect(0x00, 0xA4, 0x02, 0x0C, Bytes{0x01, 0x1E}, -1);

void BM_ProtectAes_Kit(benchmark::State& state) {
  SecureMessaging session(SecureMessagingSupportedAlgorithms::AES, kKey16, kOtherKey16, Bytes(8, 0x00));
  for (auto _ : state) benchmark::DoNotOptimize(session.protect(kSelect));
}

// The same protection as direct calls: counter, header, IV, encryption, CMAC, the command bytes.
void BM_ProtectAes_DirectEvp(benchmark::State& state) {
  openssl::CipherContext ecb = keyed(EVP_aes_128_ecb(), kKey16, 1);
  openssl::CipherContext cbc = keyed(EVP_aes_128_cbc(), kKey16, 1);
  openssl::MacContext cmac = keyedCmac(kOtherKey16);
  // The send sequence counter goes big-endian into the last 8 bytes of a 16-byte block. For
  // example, ssc 1 gives fifteen 00 bytes followed by 01.
  uint64_t ssc = 0;
  for (auto _ : state) {
    ++ssc;
    Bytes counterBlock(16, 0x00);
    for (int i = 0; i < 8; ++i) counterBlock[15 - i] = static_cast<uint8_t>(ssc >> (8 * i));
    Bytes iv(16);
    int moved = 0;
    // The IV is the counter block encrypted with the ECB context.
    EVP_CipherUpdate(ecb.get(), iv.data(), &moved, counterBlock.data(), 16);
    // The data 01 1E is padded with 80 and then zeros up to one block.
    Bytes padded{0x01, 0x1E, 0x80};
    padded.resize(16, 0x00);
    Bytes cryptogram = directCbc(cbc.get(), padded, iv.data());
    Bytes header{0x0C, 0xA4, 0x02, 0x0C, 0x80};
    header.resize(16, 0x00);
    // Length 0x11 (17) covers the 01 padding indicator plus the 16-byte cryptogram.
    Bytes do87{0x87, 0x11, 0x01};
    do87.insert(do87.end(), cryptogram.begin(), cryptogram.end());
    Bytes n = counterBlock;
    n.insert(n.end(), header.begin(), header.end());
    n.insert(n.end(), do87.begin(), do87.end());
    n.push_back(0x80);
    // The MAC input is 16 + 16 + 19 bytes plus the 80 byte, which is 52, padded with zeros to 64.
    n.resize((n.size() + 15) / 16 * 16, 0x00);
    Bytes mac = directCmac(cmac.get(), n);
    // Lc is 19 bytes of DO87 plus 10 for the 8E 08 tag and the 8-byte MAC, so 29.
    Bytes command{0x0C, 0xA4, 0x02, 0x0C, static_cast<uint8_t>(do87.size() + 10)};
    command.insert(command.end(), do87.begin(), do87.end());
    command.insert(command.end(), {0x8E, 0x08});
    // Only the first 8 bytes of the 16-byte CMAC go into the command.
    command.insert(command.end(), mac.begin(), mac.begin() + 8);
    command.push_back(0x00);
    benchmark::DoNotOptimize(command);
  }
}

// The arguments are message lengths in bytes.
BENCHMARK(BM_AesCmac_Kit)->Arg(32)->Arg(256);
BENCHMARK(BM_AesCmac_DirectEvp)->Arg(32)->Arg(256);
BENCHMARK(BM_RetailMac_Kit)->Arg(32)->Arg(256);
BENCHMARK(BM_RetailMac_DirectEvp)->Arg(32)->Arg(256);
BENCHMARK(BM_ProtectAes_Kit);
BENCHMARK(BM_ProtectAes_DirectEvp);

}  // namespace
