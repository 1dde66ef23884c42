/*
 * Declares one value struct for each level of the risk payload. Each has a static decode with a
 * path that defaults to empty and an encode that writes the same keys back. The defaulted ==
 * compares every member, so whole decoded trees can be compared directly.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "service/JSONNull.h"

// The risk branch of the verification success payload:
// {"riskData": {"personSearchDataResults": {"personsearch_data": {...}},
//               "informationSearchDataResults": {"informationsearch_data": {...}}}}.
// Strict decoding; every field required but the person-search report.
namespace Quellora {

// The leaf of the person branch. The members use the payload's own capitalization in their key
// names, and the score is floating point.
struct PersonsearchData {
  double personSearchScore = 0;         // "PersonSearchScore"
  std::string personSearchResult;       // "PersonSearchResult"
  std::string personSearchRating;       // "PersonSearchRating"
  std::string personSearchEntityID;     // "PersonSearchEntityId"
  std::string personSearchInternalID;   // "PersonSearchInternalId"
  std::optional<JSONNull> personSearchReport;  // "PersonSearchReport": missing and null both absent

  bool operator==(const PersonsearchData&) const = default;
  // path names this object's place in the enclosing JSON and is passed down to nested decoders.
  static PersonsearchData decode(const nlohmann::json& json, const std::string& path = "");
  nlohmann::json encode() const;
};

// A wrapper that exists only to match the "personsearch_data" level of the JSON.
struct PersonSearchDataResults {
  PersonsearchData personsearchData;  // "personsearch_data"

  bool operator==(const PersonSearchDataResults&) const = default;
  static PersonSearchDataResults decode(const nlohmann::json& json, const std::string& path = "");
  nlohmann::json encode() const;
};

// The leaf of the information branch. The score here is an integer, not a double.
struct InformationsearchData {
  int64_t riskInformationScore = 0;    // "RiskInformationScore"
  std::string riskInformationResult;   // "RiskInformationResult"
  std::string riskInformationRating;   // "RiskInformationRating"

  bool operator==(const InformationsearchData&) const = default;
  static InformationsearchData decode(const nlohmann::json& json, const std::string& path = "");
  nlohmann::json encode() const;
};

// A wrapper that exists only to match the "informationsearch_data" level of the JSON.
struct InformationSearchDataResults {
  InformationsearchData informationsearchData;  // "informationsearch_data"

  bool operator==(const InformationSearchDataResults&) const = default;
  static InformationSearchDataResults decode(const nlohmann::json& json, const std::string& path = "");
  nlohmann::json encode() const;
};

// The object under "riskData". Both branches are required, and the person branch is read first.
struct RiskDataClass {
  PersonSearchDataResults personSearchDataResults;
  InformationSearchDataResults informationSearchDataResults;

  bool operator==(const RiskDataClass&) const = default;
  static RiskDataClass decode(const nlohmann::json& json, const std::string& path = "");
  nlohmann::json encode() const;
};

// The outermost level. It requires the "riskData" key, and its encode wraps the inner object under
// that same key.
struct RiskData {
  RiskDataClass riskData;

  bool operator==(const RiskData&) const = default;
  static RiskData decode(const nlohmann::json& json, const std::string& path = "");
  nlohmann::json encode() const;
};

}  // namespace Quellora
