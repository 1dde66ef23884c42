#pragma once

#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "chip/transport/TagReader.h"
#include "quellora/Bytes.h"

namespace Quellora {

class SessionCrypto;

// Basic Access Control (ICAO 9303 Part 11): derives the document basic access
// keys from the MRZ key, authenticates with the chip and installs 3DES secure
// messaging on the tag reader. One handler serves one run: the cipher and MAC
// contexts under Kenc and Kmac are set up once for it and dropped when it ends;
// the handler wipes its keys when it goes.
class BACHandler {
 public:
  const Bytes KENC{0x00, 0x00, 0x00, 0x01};
  const Bytes KMAC{0x00, 0x00, 0x00, 0x02};

  BACHandler();
  explicit BACHandler(std::shared_ptr<TagReader> tagReader);
  BACHandler(const BACHandler&) = delete;
  BACHandler& operator=(const BACHandler&) = delete;
  virtual ~BACHandler();

  // The whole run; on return the tag reader protects its commands with the
  // new session keys. A wrong MRZ key shows as InvalidMRZKey.
  virtual void performBACAndGetSessionKeys(const std::string& mrzKey);
  // (Kenc, Kmac), also kept in ksenc and ksmac.
  virtual std::pair<Bytes, Bytes> deriveDocumentBasicAccessKeys(const std::string& mrz);
  // The first 16 bytes of SHA-1 over the MRZ key.
  virtual Bytes generateInitialKseed(const std::string& kmrz);
  // The 40-byte MUTUAL AUTHENTICATE data E.IFD || M.IFD; draws RND.IFD and K.IFD.
  virtual Bytes authentication(const Bytes& rnd_icc);
  // (KSenc, KSmac, SSC) from the chip's answer, which must be 40 bytes whose
  // MAC verifies and which return RND.IFD.
  virtual std::tuple<Bytes, Bytes, Bytes> sessionKeys(const Bytes& data);

  const Bytes& ksenc() const { return ksenc_; }
  const Bytes& ksmac() const { return ksmac_; }
  const Bytes& rnd_icc() const { return rnd_icc_; }
  const Bytes& rnd_ifd() const { return rnd_ifd_; }
  const Bytes& kifd() const { return kifd_; }
  const std::shared_ptr<TagReader>& tagReader() const { return tagReader_; }
  void setTagReader(std::shared_ptr<TagReader> tagReader) { tagReader_ = std::move(tagReader); }

 private:
  // 3DES-CBC from a zero IV and the retail MAC under the run's keys.
  Bytes encrypt(const Bytes& message) const;
  Bytes decrypt(const Bytes& message) const;
  Bytes checksum(const Bytes& message) const;

  Bytes ksenc_;
  Bytes ksmac_;
  Bytes rnd_icc_;
  Bytes rnd_ifd_;
  Bytes kifd_;
  std::shared_ptr<TagReader> tagReader_;
  std::unique_ptr<SessionCrypto> crypto_;  // under ksenc_ and ksmac_, during a run
};

}  // namespace Quellora
