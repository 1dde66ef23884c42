#include "chip/crypto/MasterListTrustStore.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "chip/crypto/OpenSslHandles.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/PemPassphrase.h"
#include "quellora/Bytes.h"

namespace Quellora {

namespace {
using InfoStack = std::unique_ptr<STACK_OF(X509_INFO), decltype([](STACK_OF(X509_INFO) * stack) {
                                    sk_X509_INFO_pop_free(stack, X509_INFO_free);
                                  })>;

void freeAnchors(stack_st_X509* stack) { openssl::freeX509Stack(stack); }

MasterListTrustStore::FileIdentity identityOf(const struct stat& status) {
  return {status.st_dev, status.st_ino, status.st_size, status.st_mtim};
}

// The whole file and the identity of the version read; false when it cannot be read.
bool readFile(const std::filesystem::path& path, Bytes& contents, MasterListTrustStore::FileIdentity& identity) {
  platform::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat status {};
  if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  identity = identityOf(status);
  contents.resize(static_cast<size_t>(status.st_size));
  size_t done = 0;
  while (done < contents.size()) {
    ssize_t got = ::read(file.get(), contents.data() + done, contents.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

// What OpenSSL's PEM reader takes from `pem`; null when it refuses the text as a whole,
// as it does an encrypted block (`encrypted`, when given, is set then).
InfoStack pemInfos(const unsigned char* pem, size_t size, bool* encrypted = nullptr) {
  openssl::Bio input = openssl::memoryBio(pem, size);
  InfoStack infos(input ? PEM_X509_INFO_read_bio(input.get(), nullptr, platform::refusePassphrase, encrypted) : nullptr);
  ERR_clear_error();
  return infos;
}

// The certificates of a PEM bundle, as OpenSSL's file lookup reads it; empty when none.
openssl::CertificateStack certificatesOf(const Bytes& pem) {
  openssl::CertificateStack certificates(sk_X509_new_null());
  if (!certificates) return certificates;
  const InfoStack infos = pemInfos(pem.data(), pem.size());
  for (int i = 0; infos && i < sk_X509_INFO_num(infos.get()); ++i) {
    X509_INFO* info = sk_X509_INFO_value(infos.get(), i);
    if (info->x509 == nullptr) continue;
    // Work the checks need per certificate, done once here rather than in every verification.
    X509_check_purpose(info->x509, -1, 0);
    if (sk_X509_push(certificates.get(), info->x509) > 0) info->x509 = nullptr;
  }
  return certificates;
}

// Whether OpenSSL's reader takes `pem` as a whole; `encrypted` is set when it holds an encrypted block.
bool readsAsPem(std::string_view pem, bool& encrypted) {
  return pemInfos(reinterpret_cast<const unsigned char*>(pem.data()), pem.size(), &encrypted) != nullptr;
}

// The label of a "-----BEGIN <label>-----" line; absent for any other line.
std::optional<std::string_view> beginLabel(std::string_view line) {
  while (line.ends_with('\n') || line.ends_with('\r')) line.remove_suffix(1);
  constexpr std::string_view begin = "-----BEGIN ", dashes = "-----";
  if (!line.starts_with(begin) || line.size() < begin.size() + dashes.size() || !line.ends_with(dashes)) {
    return std::nullopt;
  }
  return line.substr(begin.size(), line.size() - begin.size() - dashes.size());
}

// Each block (its BEGIN line to its END line, or to the end of the text) read on its own.
std::optional<MasterListTrustStore::BrokenBlock> firstBrokenBlock(std::string_view text) {
  size_t at = 0, line = 1, ordinal = 0;
  const auto takeLine = [&] {
    const size_t end = text.find('\n', at);
    const std::string_view taken = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end + 1 - at);
    at += taken.size();
    ++line;
    return taken;
  };
  while (at < text.size()) {
    const size_t start = at, first = line;
    const auto label = beginLabel(takeLine());
    if (!label) continue;
    ++ordinal;
    while (at < text.size()) {
      if (takeLine().starts_with("-----END ")) break;
    }
    bool encrypted = false;
    if (!readsAsPem(text.substr(start, at - start), encrypted)) {
      return MasterListTrustStore::BrokenBlock{ordinal, first, std::string(*label), encrypted};
    }
  }
  return std::nullopt;
}
}  // namespace

bool MasterListTrustStore::FileIdentity::operator==(const FileIdentity& other) const {
  return device == other.device && inode == other.inode && size == other.size &&
         modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

MasterListTrustStore::MasterListTrustStore(FileIdentity identity, Anchors anchors)
    : identity_(identity), anchors_(std::move(anchors)) {}

size_t MasterListTrustStore::size() const { return static_cast<size_t>(sk_X509_num(anchors_.get())); }

std::shared_ptr<const MasterListTrustStore> MasterListTrustStore::load(const std::filesystem::path& path) {
  Bytes contents;
  FileIdentity identity;
  if (!readFile(path, contents, identity)) return nullptr;
  openssl::CertificateStack certificates = certificatesOf(contents);
  if (!certificates || sk_X509_num(certificates.get()) == 0) return nullptr;
  return std::shared_ptr<const MasterListTrustStore>(
      new MasterListTrustStore(identity, Anchors(certificates.release(), freeAnchors)));
}

std::optional<MasterListTrustStore::BrokenBlock> MasterListTrustStore::brokenBlock(const std::filesystem::path& path) {
  Bytes contents;
  FileIdentity identity;
  if (!readFile(path, contents, identity)) return std::nullopt;
  return firstBrokenBlock(std::string_view(reinterpret_cast<const char*>(contents.data()), contents.size()));
}

std::shared_ptr<const MasterListTrustStore> MasterListTrustStore::forFile(const std::filesystem::path& path) {
  static std::mutex mutex;
  // Never destroyed: a chip read's task may still check a chain while the process exits.
  static auto& stores = *new std::map<std::string, std::shared_ptr<const MasterListTrustStore>>;
  std::lock_guard lock(mutex);
  const std::string key = path.lexically_normal().string();
  struct stat status {};
  auto known = stores.find(key);
  if (::stat(path.c_str(), &status) != 0) {
    if (known != stores.end()) stores.erase(known);
    return nullptr;
  }
  if (known != stores.end() && known->second->identity() == identityOf(status)) return known->second;
  auto loaded = load(path);
  if (!loaded) {
    if (known != stores.end()) stores.erase(known);
    return nullptr;
  }
  stores[key] = loaded;
  return loaded;
}

}  // namespace Quellora
