#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Quellora::testing {

// What the reference service answers on a path.
struct ScriptedAnswer {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
  // Held this long before answering (cut short by ReferenceService::releaseHeldAnswers or stop).
  std::chrono::milliseconds delay{0};

  // A plain JSON reply.
  static ScriptedAnswer json(int status, std::string body);
  // A Lambda envelope {"statusCode": envelopeStatus, "body": body as a string}, sent with httpStatus.
  static ScriptedAnswer lambda(int envelopeStatus, const std::string& body, int httpStatus = 200);

  // Raw bytes (an image, say) with the given status and content type.
  static ScriptedAnswer bytes(int status, const std::vector<uint8_t>& body, std::string contentType);
  // A redirect to `location`.
  static ScriptedAnswer redirect(std::string location, int status = 302);
  ScriptedAnswer delayed(std::chrono::milliseconds by) const;
};

}  // namespace Quellora::testing
