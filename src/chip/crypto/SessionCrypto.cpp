/*
 * Builds the keyed OpenSSL contexts of a secure-messaging session once and reuses them for every
 * message. SessionCrypto::make keys CBC encrypt and decrypt contexts under KSenc, triple DES
 * expanded from the given key or AES sized by the key's length, adds an AES-ECB context only for
 * AES, and makes a KeyedMac under KSmac: RetailMac for DES, CMAC otherwise. Each operation has an
 * output-buffer form that returns false and leaves the buffer empty on failure, and a Bytes form
 * wrapping it. Key copies made on the way are wiped when they leave scope.
 */
#include "chip/crypto/SessionCrypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "chip/base/ChipLogger.h"
#include "chip/crypto/BlockCiphers.h"
#include "chip/crypto/ByteUtils.h"
#include "chip/crypto/CipherChoice.h"
#include "chip/crypto/OpenSslHandles.h"

namespace Quellora {

namespace {
// DES block size, also the length of the retail MAC.
constexpr size_t kDesBlock = 8;
// Larger than any CMAC tag; the result is trimmed to the length written.
constexpr size_t kCmacBuffer = 32;

// Clears a key copy when it goes out of scope.
struct KeyCopy {
  Bytes bytes;
  // OPENSSL_cleanse is not removed by the optimiser the way a plain memset may be; the destructor
  // also runs on early returns.
  ~KeyCopy() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

// A context keyed once; `encrypt` 1 or 0. Null on failure.
openssl::CipherContext keyedContext(const EVP_CIPHER* cipher, const Bytes& key, bool encrypt) {
  openssl::CipherContext context(EVP_CIPHER_CTX_new());
  if (!context || cipher == nullptr ||
      EVP_CipherInit_ex(context.get(), cipher, nullptr, key.data(), nullptr, encrypt ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1) {
    return nullptr;
  }
  return context;
}

// One pass of a keyed context over whole blocks into `output`, from `iv` when
// given; false (and `output` empty) on failure.
bool pass(EVP_CIPHER_CTX* context, ByteView data, const uint8_t* iv, Bytes& output) {
  // Clearing first makes every failure leave the output empty.
  output.clear();
  const auto block = static_cast<size_t>(EVP_CIPHER_CTX_get_block_size(context));
  // With an 8-byte DES block, 20 bytes are refused; EVP_CipherUpdate also counts in int.
  if (data.size() % block != 0 || data.size() > static_cast<size_t>(INT_MAX)) return false;
  // Null cipher and key keep the existing keying and -1 keeps the direction, so only the IV is
  // reset and each CBC call starts a fresh chain.
  if (iv != nullptr && EVP_CipherInit_ex(context, nullptr, nullptr, nullptr, iv, -1) != 1) return false;
  output.resize(data.size());
  int moved = 0;
  // Empty input skips the update and succeeds with empty output. With padding off and whole
  // blocks, the update writes everything, so no final call is made and moved must equal the input
  // size.
  if (!data.empty() && (EVP_CipherUpdate(context, output.data(), &moved, data.data(), static_cast<int>(data.size())) != 1 ||
                        static_cast<size_t>(moved) != data.size())) {
    output.clear();
    return false;
  }
  return true;
}

// A CBC pass from the first block of `iv`; refused when `iv` is shorter than a block.
bool cbcPass(EVP_CIPHER_CTX* context, ByteView data, ByteView iv, Bytes& output) {
  // Only the first block of iv is used: a 16-byte iv under DES uses bytes 0-7.
  if (iv.size() < static_cast<size_t>(EVP_CIPHER_CTX_get_block_size(context))) {
    output.clear();
    return false;
  }
  return pass(context, data, iv.data(), output);
}

// The Bytes form of a call writing to an output buffer.
template <class Call>
Bytes returned(Call call) {
  Bytes output;
  // The call's boolean result is dropped; failure shows as empty Bytes.
  call(output);
  return output;
}

// The retail MAC's debug lines, as the one-shot desMAC writes them.
void logRetailMac(ByteView message, ByteView chain, ByteView b, ByteView a) {
  const auto& log = ChipLogger::passportReader();
  log.debug("Calc mac");
  // x_i are the message blocks and y_i the CBC output after each of them.
  const size_t blocks = chain.size() / kDesBlock;
  for (size_t i = 0; i < blocks; ++i) {
    log.debug("x%ld: %s", {i, hexArgument(message.subspan(i * kDesBlock, kDesBlock))});
    log.debug("y%ld: %s", {i, hexArgument(chain.subspan(i * kDesBlock, kDesBlock))});
  }
  const Bytes zeros(kDesBlock, 0x00);
  // With no whole block, y is the zero block, the same value compute uses.
  log.debug("y: %s", {hexArgument(blocks ? chain.last(kDesBlock) : ByteView(zeros))});
  log.debug("bkey length: %ld", {kDesBlock});
  log.debug("akey length: %ld", {kDesBlock});
  log.debug("b: %s", {hexArgument(b)});
  log.debug("a: %s", {hexArgument(a)});
}
}  // namespace

// One keyed context per stage of the retail MAC, kept for the MAC's life; chain is reused so each
// message does not allocate a new buffer.
struct RetailMac::Contexts {
  openssl::CipherContext chainK1;    // DES-CBC under K1
  openssl::CipherContext decryptK2;  // DES-ECB decryption under K2
  openssl::CipherContext encryptK1;  // DES-ECB under K1
  Bytes chain;                       // the CBC pass, reused
};

RetailMac::RetailMac(std::unique_ptr<Contexts> contexts) : contexts_(std::move(contexts)) {}
RetailMac::~RetailMac() = default;

std::unique_ptr<RetailMac> RetailMac::make(const Bytes& key) {
  // The key needs 16 bytes: K1 comes from offset 0 and K2 from offset 8; further bytes take no
  // part.
  if (key.size() < 2 * kDesBlock) return nullptr;
  const KeyCopy k1{singleDESAsTripleDESKey(key, 0)};
  const KeyCopy k2{singleDESAsTripleDESKey(key, kDesBlock)};
  auto contexts = std::make_unique<Contexts>(Contexts{keyedContext(EVP_des_ede3_cbc(), k1.bytes, true),
                                                      keyedContext(EVP_des_ede3_ecb(), k2.bytes, false),
                                                      keyedContext(EVP_des_ede3_ecb(), k1.bytes, true), Bytes{}});
  // If any context failed, no MAC is made; the key copies are wiped on return either way.
  if (!contexts->chainK1 || !contexts->decryptK2 || !contexts->encryptK1) return nullptr;
  return std::unique_ptr<RetailMac>(new RetailMac(std::move(contexts)));
}

Bytes KeyedMac::compute(const Bytes& message) {
  return returned([&](Bytes& output) { compute(ByteView(message), output); });
}

// ISO 9797-1 MAC algorithm 3: CBC under K1 over the whole blocks, then the last block decrypted
// under K2 and encrypted under K1. Messages are expected already padded to 8-byte blocks.
bool RetailMac::compute(ByteView message, Bytes& output) {
  static const uint8_t kZeroIv[kDesBlock] = {};
  output.clear();
  Bytes& chain = contexts_->chain;
  // A 20-byte message gives 16 whole bytes.
  const size_t whole = message.size() - message.size() % kDesBlock;
  // Each message starts from the zero IV, so no chaining carries over between calls.
  if (!pass(contexts_->chainK1.get(), message.first(whole), kZeroIv, chain)) return false;
  // y is the last CBC block, or the zero block for a message with no whole block.
  const uint8_t* y = whole ? chain.data() + whole - kDesBlock : kZeroIv;
  uint8_t b[kDesBlock];
  uint8_t a[kDesBlock];
  int moved = 0;
  // The ECB contexts carry no chaining state, so they are reused across messages without reset.
  if (EVP_CipherUpdate(contexts_->decryptK2.get(), b, &moved, y, kDesBlock) != 1 || moved != kDesBlock ||
      EVP_CipherUpdate(contexts_->encryptK1.get(), a, &moved, b, kDesBlock) != 1 || moved != kDesBlock) {
    return false;
  }
  output.assign(a, a + kDesBlock);
  if (ChipLogger::passportReader().debugEnabled()) logRetailMac(message, chain, b, a);
  // b is wiped; a becomes the output, and the chain buffer is kept.
  OPENSSL_cleanse(b, sizeof b);
  return true;
}

namespace {
// The AES-CMAC under one key, keyed once.
class Cmac : public KeyedMac {
 public:
  explicit Cmac(openssl::MacContext context) : context_(std::move(context)) {}

  static std::unique_ptr<KeyedMac> make(const Bytes& key) {
    // The CMAC cipher is chosen by key length; an unsupported length gives no MAC.
    const char* cipher = cmacCipherName(key.size());
    if (cipher == nullptr) return nullptr;
    openssl::Mac cmac(EVP_MAC_fetch(nullptr, OSSL_MAC_NAME_CMAC, nullptr));
    openssl::MacContext context(cmac ? EVP_MAC_CTX_new(cmac.get()) : nullptr);
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_CIPHER, const_cast<char*>(cipher), 0),
        OSSL_PARAM_construct_end(),
    };
    // The key is set once here; compute starts each message without passing it again.
    if (!context || EVP_MAC_init(context.get(), key.data(), key.size(), params) != 1) return nullptr;
    return std::make_unique<Cmac>(std::move(context));
  }

  using KeyedMac::compute;
  bool compute(ByteView message, Bytes& output) override {
    // Room for the tag is made before final, which writes the real length, 16 bytes for AES-CMAC.
    output.assign(kCmacBuffer, 0x00);
    size_t length = 0;
    // Initialising without a key starts a new message under the key set at creation.
    if (EVP_MAC_init(context_.get(), nullptr, 0, nullptr) != 1 ||
        EVP_MAC_update(context_.get(), message.data(), message.size()) != 1 ||
        EVP_MAC_final(context_.get(), output.data(), &length, output.size()) != 1) {
      // Any failed step leaves length 0, so the output ends empty and false is returned.
      length = 0;
    }
    // Logged before trimming, so the line shows the whole 32-byte buffer.
    ChipLogger::openSSL().debug("aesMac - mac - %s", {hexArgument(output)});
    output.resize(length);
    return length > 0;
  }

 private:
  openssl::MacContext context_;
};
}  // namespace

std::unique_ptr<KeyedMac> KeyedMac::make(SecureMessagingSupportedAlgorithms algorithm, const Bytes& key) {
  // Any algorithm other than DES gets the AES-CMAC.
  if (algorithm == SecureMessagingSupportedAlgorithms::DES) return RetailMac::make(key);
  return Cmac::make(key);
}

struct SessionCrypto::Contexts {
  openssl::CipherContext encrypt;  // CBC under KSenc
  openssl::CipherContext decrypt;  // CBC under KSenc
  openssl::CipherContext ecb;      // AES-ECB under KSenc; null for DES
  std::unique_ptr<KeyedMac> mac;   // under KSmac
};

SessionCrypto::SessionCrypto(std::unique_ptr<Contexts> contexts) : contexts_(std::move(contexts)) {}
SessionCrypto::~SessionCrypto() = default;

std::unique_ptr<SessionCrypto> SessionCrypto::make(SecureMessagingSupportedAlgorithms algorithm, const Bytes& ksenc,
                                                   const Bytes& ksmac) {
  auto contexts = std::make_unique<Contexts>();
  if (algorithm == SecureMessagingSupportedAlgorithms::DES) {
    // KSenc is expanded to a full triple-DES key; failure means no session.
    auto full = tripleDESKey(ksenc);
    if (!full) return nullptr;
    const KeyCopy key{std::move(*full)};
    contexts->encrypt = keyedContext(EVP_des_ede3_cbc(), key.bytes, true);
    contexts->decrypt = keyedContext(EVP_des_ede3_cbc(), key.bytes, false);
    if (!contexts->encrypt || !contexts->decrypt) return nullptr;
  } else {
    // An unsupported AES key length gives no cipher and ends here before any context is made.
    if (aesCipher(ksenc.size(), false) == nullptr) return nullptr;
    contexts->encrypt = keyedContext(aesCipher(ksenc.size(), false), ksenc, true);
    contexts->decrypt = keyedContext(aesCipher(ksenc.size(), false), ksenc, false);
    // The true argument selects the ECB cipher, used only by encryptBlocks.
    contexts->ecb = keyedContext(aesCipher(ksenc.size(), true), ksenc, true);
    if (!contexts->encrypt || !contexts->decrypt || !contexts->ecb) return nullptr;
  }
  // The MAC is keyed with KSmac independently of KSenc; failure fails the whole session.
  contexts->mac = KeyedMac::make(algorithm, ksmac);
  if (!contexts->mac) return nullptr;
  return std::unique_ptr<SessionCrypto>(new SessionCrypto(std::move(contexts)));
}

// In CBC mode the IV is one block.
Bytes SessionCrypto::encrypt(const Bytes& message, const Bytes& iv) {
  return returned([&](Bytes& output) { encrypt(message, iv, output); });
}

Bytes SessionCrypto::decrypt(const Bytes& message, const Bytes& iv) {
  return returned([&](Bytes& output) { decrypt(message, iv, output); });
}

Bytes SessionCrypto::encryptBlocks(const Bytes& message) {
  return returned([&](Bytes& output) { encryptBlocks(message, output); });
}

Bytes SessionCrypto::mac(const Bytes& message) {
  return returned([&](Bytes& output) { mac(ByteView(message), output); });
}

bool SessionCrypto::encrypt(ByteView message, ByteView iv, Bytes& output) {
  return cbcPass(contexts_->encrypt.get(), message, iv, output);
}

bool SessionCrypto::decrypt(ByteView message, ByteView iv, Bytes& output) {
  return cbcPass(contexts_->decrypt.get(), message, iv, output);
}

bool SessionCrypto::encryptBlocks(ByteView message, Bytes& output) {
  // DES sessions have no ECB context, so encryptBlocks is refused for them.
  if (!contexts_->ecb) {
    output.clear();
    return false;
  }
  return pass(contexts_->ecb.get(), message, nullptr, output);
}

// make never returns a session without a MAC, so the MAC is used without a null check.
bool SessionCrypto::mac(ByteView message, Bytes& output) { return contexts_->mac->compute(message, output); }

}  // namespace Quellora
