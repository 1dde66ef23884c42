/*
 * Parses the service's success body with nlohmann::json under a depth-limiting callback and maps
 * it onto VerificationPayload. A parse failure, including the depth limit, becomes notJSON with
 * the exception text. A top-level array becomes notObject and a scalar becomes notJSON. For an
 * object, the account fields come from the root, and each nested branch is filled only when its
 * full three-step object path exists. The text, integer and number helpers supply defaults for
 * missing or mistyped fields.
 */
#include "verification/VerificationPayload.h"


#include <nlohmann/json.hpp>

#include "sdk/JSONFields.h"

namespace Quellora {

namespace {
using nlohmann::json;

// The object at the end of `keys`, each looked up in the one before; null when a step is missing or no object.
const json* objectAt(const json& root, std::initializer_list<const char*> keys) {
  const json* current = &root;
  for (const char* key : keys) {
    const auto found = current->find(key);
    // A step that exists but holds a string, number or array ends the path just like a missing
    // key.
    if (found == current->end() || !found->is_object()) return nullptr;
    current = &*found;
  }
  return current;
}

std::optional<std::string> text(const json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// A whole number within 64 bits; an integral value written with a fraction part (91.0) counts.
std::optional<int64_t> integer(const json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end()) return std::nullopt;
  return integerValue(*found);
}

std::optional<double> number(const json& object, const char* key) {
  const auto found = object.find(key);
  // is_number accepts signed, unsigned and floating values, so 91 and 91.5 both read as doubles.
  if (found == object.end() || !found->is_number()) return std::nullopt;
  return found->get<double>();
}

std::string textOrNA(const json& object, const char* key) { return text(object, key).value_or("n/a"); }
}  // namespace

VerificationPayload VerificationPayload::read(std::string_view textValue) {
  VerificationPayload payload;
  json root;
  try {
    // The callback is consulted on each parse event. Throwing aborts the parse, and the catch
    // below records the message, so overly deep nesting is reported like any syntax error.
    const json::parser_callback_t depthLimit = [](int depth, json::parse_event_t, json&) {
      if (depth > maxDepth) throw std::length_error("nesting deeper than " + std::to_string(maxDepth));
      return true;
    };
    root = json::parse(textValue.begin(), textValue.end(), depthLimit);
  } catch (const std::exception& error) {
    payload.error = error.what();
    return payload;
  }
  if (!root.is_object()) {
    // A bare scalar is no JSON text for the reader; an array is JSON of the wrong shape.
    payload.kind = root.is_array() ? Kind::notObject : Kind::notJSON;
    // An array leaves error empty. A scalar parsed without error, so it gets an explicit message
    // here.
    if (!root.is_array()) payload.error = "the top level is neither an object nor an array";
    return payload;
  }
  payload.kind = Kind::object;
  payload.accountNumber = text(root, "accountNumber");
  payload.isAccountActive = integer(root, "isAccountActive");
  // Document fields are read only from root.documentData.payload.document_data. If any of the
  // three levels is missing or not an object, document stays absent.
  if (const json* document = objectAt(root, {"documentData", "payload", "document_data"})) {
    payload.document = Document{textOrNA(*document, "documentStatus"), integer(*document, "documentScore").value_or(0),
                                integer(*document, "faceMatchScore").value_or(0),
                                integer(*document, "antiSpoofingFaceScore").value_or(0)};
  }
  // The information branch is looked up only inside this block, so risk information without person
  // search data is ignored.
  if (const json* person = objectAt(root, {"riskData", "personSearchDataResults", "personsearch_data"})) {
    payload.person = Person{number(*person, "personSearchScore").value_or(0.0), textOrNA(*person, "personSearchResult"),
                            textOrNA(*person, "personSearchRating")};
    if (const json* info = objectAt(root, {"riskData", "informationSearchDataResults", "informationsearch_data"})) {
      payload.information = Information{integer(*info, "riskInformationScore").value_or(0),
                                        textOrNA(*info, "riskInformationResult"),
                                        textOrNA(*info, "riskInformationRating")};
    }
  }
  return payload;
}

}  // namespace Quellora
