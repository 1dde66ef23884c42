/*
 * Answers the kit endpoints from in-memory state. Test pushes hand out increasing request ids kept
 * in a set; approval and decision check the ids they name against that set; verification creates
 * or reuses members, and authentication looks them up by the account number in the query. Each
 * handler checks the JSON shape of its body and returns a 400 answer on a mismatch, while outcomes
 * such as an unknown id or member go inside an HTTP 200 body. mutex_ guards the counters, ids and
 * members, and replies are built after the lock is released. answer dispatches on the exact path
 * and sends every unmatched path to Okta registration, so callers check serves first.
 */
#include "testing/reference_service/KitServiceModel.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>

#include <nlohmann/json.hpp>

namespace Quellora::testing {

namespace {
using nlohmann::json;

constexpr const char* kTestPush = "/ApprovalRequestTestingFunction";
constexpr const char* kApproval = "/ApprovalResponseFunction";
constexpr const char* kDecision = "/AuthenticationResponseFunction";
constexpr const char* kAuthentication = "/auth/api/auth";
constexpr const char* kOkta = "/okta-registration";
constexpr const char* kVerification = "/verifi/api/verification";

// The shared 400 answer for bodies of the wrong shape; Okta registration has its own 400 for a
// missing email.
ScriptedAnswer malformed() { return ScriptedAnswer::json(400, R"({"message":"malformed request body"})"); }

// The body as an object whose listed members are all texts; absent otherwise.
std::optional<json> textObject(const std::string& body, std::initializer_list<const char*> texts) {
  // Parsing with exceptions off turns invalid JSON into a discarded value, which is not an object,
  // so bad text gives nullopt just like a wrong shape.
  json parsed = json::parse(body, nullptr, false);
  if (!parsed.is_object()) return std::nullopt;
  for (const char* key : texts) {
    if (!parsed.contains(key) || !parsed[key].is_string()) return std::nullopt;
  }
  return parsed;
}

// The whole text must be a base-10 int64: "42" and "-5" pass, while "", " 42", "+5", "42a" and
// values out of int64 range give nullopt.
std::optional<int64_t> integerText(const std::string& text) {
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The value of `name` in a query ("a=1&b=2"), percent-decoded.
std::optional<std::string> queryItem(const std::string& query, const std::string& name) {
  // Walks the '&'-separated items; once no '&' is left, end is the size and start goes one past
  // it, which ends the loop. The first matching item wins. Example: "accountNumber=a%2Fb+c" gives
  // "a/b c", and a '%' without two hex digits after it, as in "%zz", is kept as is.
  for (size_t start = 0; start <= query.size();) {
    const size_t end = std::min(query.find('&', start), query.size());
    const std::string item = query.substr(start, end - start);
    if (item.starts_with(name + "=")) {
      std::string value;
      const std::string raw = item.substr(name.size() + 1);
      for (size_t i = 0; i < raw.size(); ++i) {
        unsigned byte = 0;
        if (raw[i] == '%' && i + 2 < raw.size() &&
            std::from_chars(raw.data() + i + 1, raw.data() + i + 3, byte, 16).ptr == raw.data() + i + 3) {
          value += static_cast<char>(byte);
          i += 2;
        } else {
          value += raw[i] == '+' ? ' ' : raw[i];
        }
      }
      return value;
    }
    start = end + 1;
  }
  return std::nullopt;
}

// Unlike the registration helper in the reference service, this one sends the body exactly as
// given, with no statusCode added.
ScriptedAnswer lambdaReply(int status, json body) { return ScriptedAnswer::lambda(status, body.dump()); }
}  // namespace

// Compares the bare path only, so the query must already be split off.
bool KitServiceModel::serves(const std::string& path) {
  return path == kVerification || path == kTestPush || path == kApproval || path == kDecision || path == kAuthentication || path == kOkta;
}

ScriptedAnswer KitServiceModel::answer(const std::string& path, const std::string& query, const std::string& body) {
  if (path == kVerification) return verification(body);
  if (path == kTestPush) return testPush(body);
  if (path == kApproval) return approval(body);
  if (path == kDecision) return decision(body);
  if (path == kAuthentication) return authentication(query, body);
  // Any path not matched above lands here, which is why callers must check serves first.
  return oktaRegistration(body);
}

void KitServiceModel::addMember(const std::string& memberId, bool active) {
  std::lock_guard lock(mutex_);
  // Overwrites the active flag of an existing member.
  members_[memberId] = active;
}

std::set<int64_t> KitServiceModel::pushedRequestIds() const {
  std::lock_guard lock(mutex_);
  return pushed_;
}

bool KitServiceModel::knows(const std::string& requestId) const {
  // Parses before taking the lock; text that is not an integer is never known.
  const auto id = integerText(requestId);
  std::lock_guard lock(mutex_);
  return id && pushed_.contains(*id);
}

// True for standard Base64 text (with padding) of a JPEG picture's first bytes.
static bool isBase64JPEG(const std::string& text) {
  static constexpr std::string_view jpegStart = "/9j/";  // FF D8 FF
  // Standard Base64 comes in four-character groups, so any other length is rejected before the
  // characters are checked.
  if (text.size() % 4 != 0 || !text.starts_with(jpegStart)) return false;
  const size_t padding = text.find('=');
  // '=' may only form the trailing run: "/9j/4AA=" passes, "/9j/4A=A" fails.
  if (padding != std::string::npos && text.find_first_not_of('=', padding) != std::string::npos) {
    return false;
  }
  // Only the characters before the padding are checked; with no '=', min picks the full length.
  return std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min(padding, text.size())),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/'; });
}

// Members are issued for an empty or unknown account number and known to authentication afterwards.
ScriptedAnswer KitServiceModel::verification(const std::string& body) {
  // textObject checks only the listed keys; the loop below also rejects any extra member that is
  // not a string.
  const auto request = textObject(body, {"frontImageBase64", "backImageBase64", "faceImageBase64", "documentType",
                                         "deviceId", "deviceModel", "fcmToken", "accountNumber"});
  if (!request) return malformed();
  for (const auto& [key, value] : request->items()) {
    if (!value.is_string()) return malformed();
  }
  const std::string documentType = (*request)["documentType"];
  // Only the front image is checked for JPEG Base64; the back and face images need only be
  // strings.
  if (!isBase64JPEG((*request)["frontImageBase64"]) || (documentType != "1" && documentType != "2")) return malformed();
  std::string member = (*request)["accountNumber"];
  {
    std::lock_guard lock(mutex_);
    // An empty or unknown account number gets a new member, for example "M1-P" for the first one
    // issued with documentType "2" or "M2-D" after that with "1"; a known number is reused as is,
    // even if it is inactive.
    if (member.empty() || !members_.contains(member)) {
      member = "M" + std::to_string(++lastMemberNumber_) + "-" + std::string(documentType == "2" ? "P" : "D");
      members_[member] = true;
    }
  }
  // Scores and results are fixed, and isAccountActive is 1 whatever flag the member has.
  const json payload = {
      {"accountNumber", member},
      {"isAccountActive", 1},
      {"documentData", {{"payload", {{"document_data", {{"documentStatus", "PASS"}, {"documentScore", 91},
                                                         {"faceMatchScore", 88}, {"antiSpoofingFaceScore", 97}}}}}}},
      {"riskData",
       {{"personSearchDataResults",
         {{"personsearch_data", {{"personSearchScore", 72.5}, {"personSearchResult", "MATCH"}, {"personSearchRating", "LOW"}}}}},
        {"informationSearchDataResults",
         {{"informationsearch_data",
           {{"riskInformationScore", 12}, {"riskInformationResult", "CLEAR"}, {"riskInformationRating", "LOW"}}}}}}}};
  // The payload goes into the envelope as JSON text, not as a nested object.
  const json envelope = {{"statusCode", 200}, {"message", "Verified"}, {"payload", payload.dump()}};
  return ScriptedAnswer::json(200, json({{"verification_data", envelope}}).dump());
}

ScriptedAnswer KitServiceModel::testPush(const std::string& body) {
  const json parsed = json::parse(body, nullptr, false);
  // Here clientId must be a JSON integer, while approval expects it as text.
  if (!parsed.is_object() || !parsed.contains("deviceId") || !parsed["deviceId"].is_string() ||
      !parsed.contains("clientId") || !parsed["clientId"].is_number_integer()) {
    return malformed();
  }
  int64_t id = 0;
  {
    std::lock_guard lock(mutex_);
    // The counter starts at 1000, so the first pushed id is 1001.
    id = ++lastRequestId_;
    pushed_.insert(id);
  }
  return ScriptedAnswer::json(200, json({{"requestId", id}, {"success", true}}).dump());
}

// Known ids are acknowledged with some integers as numeric text, as the service does.
ScriptedAnswer KitServiceModel::approval(const std::string& body) {
  // Every listed member must be text, including the numeric ids.
  const auto request = textObject(body, {"clientId", "clientGroupId", "deviceId", "requestId", "responseValue"});
  if (!request) return malformed();
  const std::string requestId = (*request)["requestId"];
  const bool known = knows(requestId);
  // The HTTP status is always 200 and the outcome goes in statusCode as text; requestId and
  // clientGroupId go back as numbers, or 0 when their text is not an integer.
  const json reply = {{"statusCode", known ? "200" : "404"},
                      {"message", known ? "Approval recorded" : "Unknown approval request"},
                      {"requestId", integerText(requestId).value_or(0)},
                      {"clientId", (*request)["clientId"]},
                      {"clientGroupId", integerText((*request)["clientGroupId"]).value_or(0)},
                      {"responseValue", (*request)["responseValue"]}};
  return ScriptedAnswer::json(200, reply.dump());
}

ScriptedAnswer KitServiceModel::decision(const std::string& body) {
  // A challenge is known only if it matches a request id made by a test push.
  const auto request = textObject(body, {"challengeId", "userId", "userResponse", "stateToken", "provider"});
  if (!request) return malformed();
  const std::string challengeId = (*request)["challengeId"];
  const bool known = knows(challengeId);
  const json reply = {{"status", known ? "SUCCESS" : "FAILURE"},
                      {"message", known ? "Decision recorded" : "Unknown challenge"},
                      {"challengeId", challengeId},
                      {"userId", (*request)["userId"]},
                      {"userResponse", (*request)["userResponse"]}};
  return ScriptedAnswer::json(200, reply.dump());
}

ScriptedAnswer KitServiceModel::authentication(const std::string& query, const std::string& body) {
  const auto request = textObject(body, {"deviceId", "deviceModel"});
  // The account number comes from the percent-decoded query, not from the body.
  const auto member = queryItem(query, "accountNumber");
  if (!request || !member) return malformed();
  std::optional<bool> active;
  {
    std::lock_guard lock(mutex_);
    // An inactive member is still found; only its AccountActive value changes.
    if (auto found = members_.find(*member); found != members_.end()) active = found->second;
  }
  // An unknown member still gets HTTP 200, with the 404 only inside the envelope.
  json envelope = {{"statusCode", 404}, {"message", "Member not found"}, {"payload", ""}};
  if (active) {
    // A single account whose DeviceId echoes the request, dumped to text as the payload.
    const json accounts = json::array(
        {{{"AccountId", 7001}, {"AccountActive", *active ? 1 : 0}, {"DeviceId", (*request)["deviceId"]}}});
    envelope = {{"statusCode", 200}, {"message", "Authenticated"}, {"payload", accounts.dump()}};
  }
  return ScriptedAnswer::json(200, json({{"authentication_data", envelope}}).dump());
}

ScriptedAnswer KitServiceModel::oktaRegistration(const std::string& body) {
  const auto request = textObject(body, {"memberId"});
  if (!request) return malformed();
  // Only the presence of userEmail is checked, not its type.
  if (!request->contains("userEmail")) {
    return lambdaReply(400, {{"statusCode", 400},
                             {"status", "FAILURE"},
                             {"error", "Missing required fields"},
                             {"missing", {"userEmail"}}});
  }
  return lambdaReply(200, {{"statusCode", 200},
                           {"status", "SUCCESS"},
                           {"message", "Okta user registered"},
                           {"userId", "okta-" + (*request)["memberId"].get<std::string>()}});
}

}  // namespace Quellora::testing
