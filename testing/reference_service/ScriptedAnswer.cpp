/*
 * Factories that fill in a ScriptedAnswer over the struct's defaults (status 200, JSON content
 * type, no headers, no delay); `lambda` builds its envelope and passes it through `json`, and
 * `delayed` makes a copy with a new hold time.
 */
#include "testing/reference_service/ScriptedAnswer.h"

#include <nlohmann/json.hpp>

namespace Quellora::testing {

ScriptedAnswer ScriptedAnswer::json(int status, std::string body) {
  ScriptedAnswer answer;
  answer.status = status;
  answer.body = std::move(body);
  return answer;
}

// The envelope's `body` is the given text stored as a JSON string, so a JSON body arrives escaped
// inside it rather than nested as an object.
ScriptedAnswer ScriptedAnswer::lambda(int envelopeStatus, const std::string& body, int httpStatus) {
  return json(httpStatus, nlohmann::json{{"statusCode", envelopeStatus}, {"body", body}}.dump());
}

ScriptedAnswer ScriptedAnswer::bytes(int status, const std::vector<uint8_t>& body, std::string contentType) {
  ScriptedAnswer answer;
  answer.status = status;
  answer.body.assign(body.begin(), body.end());
  answer.contentType = std::move(contentType);
  return answer;
}

ScriptedAnswer ScriptedAnswer::redirect(std::string location, int status) {
  ScriptedAnswer answer;
  answer.status = status;
  // A redirect carries no body, only the `Location` header.
  answer.body.clear();
  answer.contentType = "text/plain";
  answer.headers.emplace_back("Location", std::move(location));
  return answer;
}

// Works on a copy, so one answer can be scripted with several delays.
ScriptedAnswer ScriptedAnswer::delayed(std::chrono::milliseconds by) const {
  ScriptedAnswer answer = *this;
  answer.delay = by;
  return answer;
}

}  // namespace Quellora::testing
