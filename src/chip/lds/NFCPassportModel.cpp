/*
 * Implements the passport model: decoded files are stored by id, and holder fields are derived
 * from them lazily. Each derived getter goes through cached, which fills its optional member on
 * the first call and returns it afterwards. A setter called before the getter therefore wins, and
 * files added later do not refresh a field already computed. Typed access is a map lookup plus
 * dynamic_cast. Images, capability checks and dumps are recomputed on every call. The dump
 * constructor reverses dumpPassportData.
 */
#include "chip/lds/NFCPassportModel.h"

#include <algorithm>

#include "chip/base/ChipLogger.h"
#include "chip/lds/COM.h"
#include "chip/lds/DataGroup1.h"
#include "chip/lds/DataGroup11.h"
#include "chip/lds/DataGroup12.h"
#include "chip/lds/DataGroup14.h"
#include "chip/lds/DataGroup15.h"
#include "chip/lds/DataGroup2.h"
#include "chip/lds/DataGroup7.h"
#include "chip/lds/DataGroupParser.h"
#include "chip/lds/ChipAuthenticationPublicKeyInfo.h"
#include "chip/lds/PACEInfo.h"
#include "platform/foundation/TrimmedText.h"
#include "sdk/Base64.h"
#include "sdk/UnicodeText.h"

namespace Quellora {

namespace {
// The optional records whether a value was computed, and make runs only while it is empty. A
// result that is itself none, nullptr or "?" is still cached.
template <class T, class Make>
const T& cached(std::optional<T>& cache, Make make) {
  if (!cache) cache = make();
  return *cache;
}

// Erase-remove idiom: every occurrence of c is deleted, not only trailing ones.
std::string removing(std::string text, char c) {
  text.erase(std::remove(text.begin(), text.end(), c), text.end());
  return text;
}

std::string replacingFill(std::string text) {
  std::replace(text.begin(), text.end(), '<', ' ');
  return text;
}

std::string trimmed(const std::string& text) { return std::string(platform::trimmed(text, " \t\n\r\f\v")); }

// Every part between "<<" separators, empty ones included.
std::vector<std::string> splitNames(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  // Each search resumes after the previous separator. For example, "SMITH<<JOHN<PAUL" gives
  // "SMITH" and "JOHN<PAUL", and "A<<<<B" gives "A", "" and "B". The result always has at least
  // one element, even for empty text.
  for (size_t at = text.find("<<"); at != std::string::npos; at = text.find("<<", start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + 2;
  }
  parts.push_back(text.substr(start));
  return parts;
}

template <class Info, class Infos>
bool holds(const Infos& infos) {
  // True when any element's pointee has dynamic type Info or a type derived from it.
  return std::any_of(infos.begin(), infos.end(), [](const auto& info) { return dynamic_cast<Info*>(info.get()); });
}
}  // namespace

template <class T>
const T* NFCPassportModel::dataGroup(DataGroupId id) const {
  auto found = dataGroupsRead_.find(id);
  // A group stored under this id but of a different type yields nullptr, just like a missing one.
  return found == dataGroupsRead_.end() ? nullptr : dynamic_cast<const T*>(found->second.get());
}

const DataGroup1* NFCPassportModel::dg1() const { return dataGroup<DataGroup1>(DataGroupId::DG1); }
const DataGroup11* NFCPassportModel::dg11() const { return dataGroup<DataGroup11>(DataGroupId::DG11); }
const DataGroup14* NFCPassportModel::dg14() const { return dataGroup<DataGroup14>(DataGroupId::DG14); }
const DataGroup15* NFCPassportModel::dg15() const { return dataGroup<DataGroup15>(DataGroupId::DG15); }

std::optional<std::string> NFCPassportModel::dg1Element(const std::string& key) const {
  const auto* elements = passportDataElements();
  if (elements == nullptr) return std::nullopt;
  auto found = elements->find(key);
  if (found == elements->end()) return std::nullopt;
  return found->second;
}

const std::string& NFCPassportModel::documentType() {
  return cached(documentType_, [&] {
    auto code = dg1Element("5F03");
    // The type is the first character of element 5F03 and the subtype below is its last character.
    // A missing or empty element gives "?".
    return code && !code->empty() ? UnicodeText::prefix(*code, 1) : "?";
  });
}

const std::string& NFCPassportModel::documentSubType() {
  return cached(documentSubType_, [&] {
    auto code = dg1Element("5F03");
    return code && !code->empty() ? UnicodeText::lastCharacter(*code) : "?";
  });
}

const std::string& NFCPassportModel::documentNumber() {
  // Fill characters "<" are stripped. Without DG1 or its 5A element the result is "?".
  return cached(documentNumber_, [&] { return removing(dg1Element("5A").value_or("?"), '<'); });
}

const std::string& NFCPassportModel::issuingAuthority() {
  return cached(issuingAuthority_, [&] { return dg1Element("5F28").value_or("?"); });
}

const std::string& NFCPassportModel::documentExpiryDate() {
  return cached(documentExpiryDate_, [&] { return dg1Element("59").value_or("?"); });
}

const std::string& NFCPassportModel::dateOfBirth() {
  return cached(dateOfBirth_, [&] { return dg1Element("5F57").value_or("?"); });
}

const std::string& NFCPassportModel::gender() {
  return cached(gender_, [&] { return dg1Element("5F35").value_or("?"); });
}

const std::string& NFCPassportModel::nationality() {
  return cached(nationality_, [&] { return dg1Element("5F2C").value_or("?"); });
}

const std::string& NFCPassportModel::passportMRZ() {
  return cached(passportMRZ_, [&] { return dg1Element("5F1F").value_or("NOT FOUND"); });
}

const std::vector<std::string>& NFCPassportModel::names() {
  return cached(names_, [&] {
    const DataGroup11* details = dg11();
    // DG11's full name, when present, takes precedence over the DG1 name element. Either one is
    // split at "<<".
    if (details != nullptr && details->fullName()) return splitNames(*details->fullName());
    return splitNames(dg1Element("5B").value_or("?"));
  });
}

const std::string& NFCPassportModel::lastName() {
  // splitNames always returns at least one part, so front() exists. The part before the first "<<"
  // becomes the last name, with each "<" turned into a space.
  return cached(lastName_, [&] { return replacingFill(names().front()); });
}

const std::string& NFCPassportModel::firstName() {
  return cached(firstName_, [&] {
    std::string result;
    // names() returns the cached vector, so calling it on each iteration does not re-split. Each
    // later part has its "<" turned into spaces, is trimmed, and is joined with a space. For
    // example, "JOHN<PAUL<" gives "JOHN PAUL", and the final trim removes the trailing space.
    for (size_t i = 1; i < names().size(); ++i) result += trimmed(replacingFill(names()[i])) + " ";
    return trimmed(result);
  });
}

const std::optional<std::string>& NFCPassportModel::placeOfBirth() {
  return cached(placeOfBirth_, [&] { return dg11() ? dg11()->placeOfBirth() : std::nullopt; });
}

const std::optional<std::string>& NFCPassportModel::residenceAddress() {
  return cached(residenceAddress_, [&] { return dg11() ? dg11()->address() : std::nullopt; });
}

const std::optional<std::string>& NFCPassportModel::phoneNumber() {
  return cached(phoneNumber_, [&] { return dg11() ? dg11()->telephone() : std::nullopt; });
}

const std::string& NFCPassportModel::personalNumber() {
  return cached(personalNumber_, [&] {
    // DG11's personal number wins. Otherwise DG1 element 53 is used with "<" removed, or "?" when
    // it is absent.
    if (dg11() && dg11()->personalNumber()) return *dg11()->personalNumber();
    return removing(dg1Element("53").value_or("?"), '<');
  });
}

const std::optional<std::string>& NFCPassportModel::dateOfIssue() {
  return cached(dateOfIssue_, [&] {
    const auto* details = dataGroup<DataGroup12>(DataGroupId::DG12);
    return details ? details->dateOfIssue() : std::nullopt;
  });
}

const std::optional<FaceImageInfo>& NFCPassportModel::faceImageInfo() {
  // The explicit return type lets both branches convert to one optional, and a none result is
  // still cached as computed.
  return cached(faceImageInfo_, [&]() -> std::optional<FaceImageInfo> {
    const auto* face = dataGroup<DataGroup2>(DataGroupId::DG2);
    if (face == nullptr) return std::nullopt;
    return FaceImageInfo::from(*face);
  });
}

const std::shared_ptr<X509Wrapper>& NFCPassportModel::documentSigningCertificate() {
  return cached(documentSigningCertificate_, [&]() -> std::shared_ptr<X509Wrapper> {
    // The lookup happens once. A nullptr found before certificateSigningGroups is filled stays
    // cached, because later changes to the map do not refresh it.
    auto found = certificateSigningGroups_.find(CertificateType::documentSigningCertificate);
    return found == certificateSigningGroups_.end() ? nullptr : found->second;
  });
}

const std::shared_ptr<X509Wrapper>& NFCPassportModel::countrySigningCertificate() {
  return cached(countrySigningCertificate_, [&]() -> std::shared_ptr<X509Wrapper> {
    auto found = certificateSigningGroups_.find(CertificateType::issuerSigningCertificate);
    return found == certificateSigningGroups_.end() ? nullptr : found->second;
  });
}

const std::string& NFCPassportModel::LDSVersion() {
  return cached(LDSVersion_, [&]() -> std::string {
    const COM* com = dataGroup<COM>(DataGroupId::COM);
    return com ? com->version() : "Unknown";
  });
}

const std::vector<std::string>& NFCPassportModel::dataGroupsPresent() {
  return cached(dataGroupsPresent_, [&]() -> std::vector<std::string> {
    const COM* com = dataGroup<COM>(DataGroupId::COM);
    return com ? com->dataGroupsPresent() : std::vector<std::string>{};
  });
}

const std::map<std::string, std::string>* NFCPassportModel::passportDataElements() const {
  const DataGroup1* mrz = dg1();
  // Points into the DG1 object held in dataGroupsRead_, and stays valid only while that object is
  // still held.
  return mrz ? &mrz->elements() : nullptr;
}

std::optional<platform::imaging::Image> NFCPassportModel::passportImage() const {
  const auto* face = dataGroup<DataGroup2>(DataGroupId::DG2);
  return face ? face->getImage() : std::nullopt;
}

std::optional<platform::imaging::Image> NFCPassportModel::signatureImage() const {
  const auto* signature = dataGroup<DataGroup7>(DataGroupId::DG7);
  return signature ? signature->getImage() : std::nullopt;
}

bool NFCPassportModel::activeAuthenticationSupported() const {
  const auto* keys = dg15();
  return keys != nullptr && (keys->ecdsaPublicKey() != nullptr || keys->rsaPublicKey() != nullptr);
}

bool NFCPassportModel::isPACESupported() const {
  // A PACEInfo in the card-access file answers first. Otherwise DG14's security infos are
  // searched.
  if (cardAccess_ && cardAccess_->paceInfo()) return true;
  const auto* securityInfos = dg14();
  return securityInfos != nullptr && holds<PACEInfo>(securityInfos->securityInfos());
}

bool NFCPassportModel::isChipAuthenticationSupported() const {
  const auto* securityInfos = dg14();
  return securityInfos != nullptr && holds<ChipAuthenticationPublicKeyInfo>(securityInfos->securityInfos());
}

void NFCPassportModel::addDataGroup(DataGroupId id, std::shared_ptr<DataGroup> dataGroup) {
  dataGroupsRead_[id] = std::move(dataGroup);
  // COM and SOD are stored but never listed as available. Adding an id again appends it again, so
  // the list can hold the same id twice.
  if (id != DataGroupId::COM && id != DataGroupId::SOD) dataGroupsAvailable_.push_back(id);
}

std::shared_ptr<DataGroup> NFCPassportModel::getDataGroup(DataGroupId id) const {
  auto found = dataGroupsRead_.find(id);
  return found == dataGroupsRead_.end() ? nullptr : found->second;
}

std::map<std::string, std::string> NFCPassportModel::dumpPassportData(
    const std::vector<DataGroupId>& selectedDataGroups, bool includeActiveAuthenticationData) const {
  std::map<std::string, std::string> dump;
  for (DataGroupId id : selectedDataGroups) {
    // Ids that were not read are skipped. Keys come from getName, so the dump constructor can map
    // them back through getIDFromName.
    if (auto group = getDataGroup(id)) dump[getName(id)] = Base64::encode(group->data());
  }
  // The stored challenge and signature are written whenever DG15 holds a key, even when both are
  // empty.
  if (includeActiveAuthenticationData && activeAuthenticationSupported()) {
    dump["AAChallenge"] = Base64::encode(activeAuthenticationChallenge_);
    dump["AASignature"] = Base64::encode(activeAuthenticationSignature_);
  }
  return dump;
}

NFCPassportModel::NFCPassportModel(const std::map<std::string, std::string>& from) {
  std::optional<Bytes> challenge;
  std::optional<Bytes> signature;
  for (const auto& [key, value] : from) {
    auto bytes = Base64::decode(value);
    // An entry that is not valid base64 is dropped without logging, whatever its key.
    if (!bytes) continue;
    if (key == "AASignature") {
      signature = std::move(bytes);
    } else if (key == "AAChallenge") {
      challenge = std::move(bytes);
    } else {
      try {
        // Any std::exception from the name lookup or the parse is logged and only that entry is
        // skipped; the rest of the dump is still imported.
        addDataGroup(getIDFromName(key), DataGroupParser().parseDG(*bytes));
      } catch (const std::exception& error) {
        ChipLogger::passportReader().error("Failed to import Datagroup - %s from dump - %s",
                                           {publicArgument(key), publicArgument(error.what())});
      }
    }
  }
  // Runs after the loop so that every imported file is in place. With only one of the two entries
  // no check runs, and activeAuthenticationPassed keeps its default.
  if (challenge && signature) verifyActiveAuthentication(*challenge, *signature);
}

}  // namespace Quellora
