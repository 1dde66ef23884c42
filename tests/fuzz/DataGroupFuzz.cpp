// libFuzzer entry over the chip file decoders: the data-group factory, the
// DER tree and EF.CardAccess. Only the decoders' own errors may come out;
// any crash, sanitizer report, other exception or broken invariant is a finding.

#include <cstdlib>
#include <functional>

#include "chip/base/OpenSSLError.h"
#include "chip/base/ZUDIvevaravIrarazError.h"
#include "chip/lds/CardAccess.h"
#include "chip/lds/DataGroupParser.h"
#include "chip/lds/SOD.h"
#include "chip/lds/SimpleASN1DumpParser.h"
#include "platform/log/OSLog.h"

namespace {

using Quellora::ASN1Item;
using Quellora::Bytes;
using Quellora::OpenSSLError;
using Quellora::ZUDIvevaravIrarazError;

void check(bool condition) {
  if (!condition) std::abort();
}

// Every element lies inside its parent and the children tile its content.
void checkItem(const ASN1Item& item, int64_t begin, int64_t end) {
  check(item.pos() == begin && item.headerLen() > 0 && item.length() >= 0);
  check(item.pos() + item.headerLen() + item.length() == end);
  int64_t child = item.pos() + item.headerLen();
  for (int64_t i = 0; i < item.getNumberOfChildren(); ++i) {
    const ASN1Item* next = item.getChild(i);
    check(next->parent() == &item && next->depth() == item.depth() + 1);
    int64_t childEnd = next->pos() + next->headerLen() + next->length();
    check(childEnd <= end);
    checkItem(*next, child, childEnd);
    child = childEnd;
  }
  check(item.getNumberOfChildren() == 0 || child == end);
}

// Each SOD accessor either answers or raises the record's own errors.
void fuzzSodAccessors(Quellora::SOD& sod) {
  const std::function<void()> accessors[] = {
      [&] { sod.getEncapsulatedContent(); },           [&] { sod.getEncapsulatedContentDigestAlgorithm(); },
      [&] { check(sod.getSignedAttributes()[0] == 0x31); }, [&] { sod.getMessageDigestFromSignedAttributes(); },
      [&] { sod.getSignature(); },                      [&] { sod.getSignatureAlgorithm(); },
      [&] { sod.getPublicKey(); }};
  for (const auto& accessor : accessors) {
    try {
      accessor();
    } catch (const OpenSSLError& e) {
      check(e.kind() == OpenSSLError::Kind::UnableToExtractSignedDataFromPKCS7 ||
            e.kind() == OpenSSLError::Kind::UnableToGetX509CertificateFromPKCS7);
    }
  }
}

void fuzzDataGroup(const Bytes& bytes) {
  try {
    auto group = Quellora::DataGroupParser().parseDG(bytes);
    check(group->data() == bytes && group->pos() <= bytes.size());
    check(group->body().size() < bytes.size());
    if (auto* sod = dynamic_cast<Quellora::SOD*>(group.get())) fuzzSodAccessors(*sod);
  } catch (const ZUDIvevaravIrarazError&) {
  } catch (const OpenSSLError& e) {
    check(e.kind() == OpenSSLError::Kind::UnableToParseASN1);
  }
}

void fuzzTree(const Bytes& bytes) {
  try {
    auto root = Quellora::SimpleASN1DumpParser().parse(bytes);
    check(root->depth() == 0);
    checkItem(*root, 0, static_cast<int64_t>(bytes.size()));
    Quellora::CardAccess cardAccess(bytes);
    if (auto pace = cardAccess.paceInfo()) check(Quellora::PACEInfo::checkRequiredIdentifier(pace->oid()));
  } catch (const OpenSSLError& e) {
    check(e.kind() == OpenSSLError::Kind::UnableToParseASN1);
  }
}

}  // namespace

// The regression test links this file under another entry name.
#ifndef QUELLORA_DATAGROUP_FUZZ_ENTRY
#define QUELLORA_DATAGROUP_FUZZ_ENTRY LLVMFuzzerTestOneInput
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Quellora::platform::OSLog::setSink([](const Quellora::platform::OSLogRecord&) {});
  return 0;
}
#endif

extern "C" int QUELLORA_DATAGROUP_FUZZ_ENTRY(const uint8_t* data, size_t size) {
  Bytes bytes(data, data + size);
  fuzzDataGroup(bytes);
  fuzzTree(bytes);
  return 0;
}
