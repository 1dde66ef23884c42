#include "testing/reference_service/ScriptedAnswer.h"

#include <nlohmann/json.hpp>

namespace Quellora::testing {

ScriptedAnswer ScriptedAnswer::json(int status, std::string body) {
  ScriptedAnswer answer;
  answer.status = status;
  answer.body = std::move(body);
  return answer;
}

ScriptedAnswer ScriptedAnswer::lambda(int envelopeStatus, const std::string& body, int httpStatus) {
  return json(httpStatus, nlohmann::json{{"statusCode", envelopeStatus}, {"body", body}}.dump());
}

ScriptedAnswer ScriptedAnswer::delayed(std::chrono::milliseconds by) const {
  ScriptedAnswer answer = *this;
  answer.delay = by;
  return answer;
}

}  // namespace Quellora::testing
