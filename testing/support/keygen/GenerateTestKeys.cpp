// Makes the RSA keys of the test PKI once per build: PKCS#8 PEM files in the
// folder given as the only argument. Tests load them instead of generating
// RSA-2048 keys in every test process.
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

bool writeKey(const std::string& path, const char* type) {
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
      EVP_PKEY_CTX_new_from_name(nullptr, type, nullptr), EVP_PKEY_CTX_free);
  EVP_PKEY* generated = nullptr;
  if (!context || EVP_PKEY_keygen_init(context.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_keygen_bits(context.get(), 2048) != 1 || EVP_PKEY_generate(context.get(), &generated) != 1) {
    return false;
  }
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(generated, EVP_PKEY_free);
  std::unique_ptr<BIO, decltype(&BIO_free_all)> file(BIO_new_file(path.c_str(), "w"), BIO_free_all);
  return file && PEM_write_bio_PrivateKey(file.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const struct {
    const char* file;
    const char* type;
  } keys[] = {{"csca-rsa.pem", "RSA"}, {"signer-rsa.pem", "RSA"}, {"signer-rsa-pss.pem", "RSA-PSS"}};
  for (const auto& key : keys) {
    if (!writeKey(folder + "/" + key.file, key.type)) {
      std::fprintf(stderr, "cannot make %s\n", key.file);
      return 1;
    }
  }
  return 0;
}
