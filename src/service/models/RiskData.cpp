/*
 * Decodes and encodes the nested risk payload, one function pair per JSON level. Each decode wraps
 * its object in JSONFields, requires the child object by key, and hands it down together with the
 * path that pathOf builds, so each nested decoder knows where it sits. Each encode writes the same
 * keys it reads, so a decoded tree can be encoded back to the same shape.
 */
#include "service/models/RiskData.h"

#include <nlohmann/json.hpp>

#include "sdk/DecodingError.h"
#include "sdk/JSONFields.h"

namespace Quellora {

// All five named fields are required. The score is read as a double, unlike the integer score of
// the information branch.
PersonsearchData PersonsearchData::decode(const nlohmann::json& json, const std::string& path) {
  const JSONFields fields(json, path);
  PersonsearchData data;
  data.personSearchScore = fields.requireDouble("PersonSearchScore");
  data.personSearchResult = fields.requireString("PersonSearchResult");
  data.personSearchRating = fields.requireString("PersonSearchRating");
  data.personSearchEntityID = fields.requireString("PersonSearchEntityId");
  data.personSearchInternalID = fields.requireString("PersonSearchInternalId");
  // A null report and a missing one are both absent; any other value is no JSONNull.
  if (const auto it = json.find("PersonSearchReport"); it != json.end() && !it->is_null()) {
    JSONNull::decode(*it, fields.pathOf("PersonSearchReport"));
  }
  return data;
}

nlohmann::json PersonsearchData::encode() const {
  nlohmann::json json = {{"PersonSearchScore", personSearchScore},
                         {"PersonSearchResult", personSearchResult},
                         {"PersonSearchRating", personSearchRating},
                         {"PersonSearchEntityId", personSearchEntityID},
                         {"PersonSearchInternalId", personSearchInternalID}};
  // A present report is written as an explicit null; an absent one leaves the key out.
  if (personSearchReport) json["PersonSearchReport"] = nullptr;
  return json;
}

// Requires "personsearch_data" to be an object before its fields are read.
PersonSearchDataResults PersonSearchDataResults::decode(const nlohmann::json& json, const std::string& path) {
  const JSONFields fields(json, path);
  return {PersonsearchData::decode(fields.requireObject("personsearch_data"), fields.pathOf("personsearch_data"))};
}

nlohmann::json PersonSearchDataResults::encode() const { return {{"personsearch_data", personsearchData.encode()}}; }

InformationsearchData InformationsearchData::decode(const nlohmann::json& json, const std::string& path) {
  const JSONFields fields(json, path);
  // The score must be an integer here. The fields are checked in the order score, result, rating,
  // so the first one that fails is the one reported.
  const int64_t score = fields.requireInt("RiskInformationScore");
  std::string result = fields.requireString("RiskInformationResult");
  return {score, std::move(result), fields.requireString("RiskInformationRating")};
}

nlohmann::json InformationsearchData::encode() const {
  return {{"RiskInformationScore", riskInformationScore},
          {"RiskInformationResult", riskInformationResult},
          {"RiskInformationRating", riskInformationRating}};
}

InformationSearchDataResults InformationSearchDataResults::decode(const nlohmann::json& json,
                                                                  const std::string& path) {
  const JSONFields fields(json, path);
  return {InformationsearchData::decode(fields.requireObject("informationsearch_data"),
                                        fields.pathOf("informationsearch_data"))};
}

nlohmann::json InformationSearchDataResults::encode() const {
  return {{"informationsearch_data", informationsearchData.encode()}};
}

// The person branch is decoded first, so when both branches are broken the error concerns the
// person branch.
RiskDataClass RiskDataClass::decode(const nlohmann::json& json, const std::string& path) {
  const JSONFields fields(json, path);
  auto person = PersonSearchDataResults::decode(fields.requireObject("personSearchDataResults"),
                                                fields.pathOf("personSearchDataResults"));
  return {std::move(person), InformationSearchDataResults::decode(fields.requireObject("informationSearchDataResults"),
                                                                  fields.pathOf("informationSearchDataResults"))};
}

// Both branches are always written, because decode requires both.
nlohmann::json RiskDataClass::encode() const {
  return {{"personSearchDataResults", personSearchDataResults.encode()},
          {"informationSearchDataResults", informationSearchDataResults.encode()}};
}

// This is the entry point, and the path starts empty. For example, {"riskData": {}} fails on the
// missing "personSearchDataResults".
RiskData RiskData::decode(const nlohmann::json& json, const std::string& path) {
  const JSONFields fields(json, path);
  return {RiskDataClass::decode(fields.requireObject("riskData"), fields.pathOf("riskData"))};
}

nlohmann::json RiskData::encode() const { return {{"riskData", riskData.encode()}}; }

}  // namespace Quellora
