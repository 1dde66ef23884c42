/*
 * Keeps a shared, lock-guarded record of the last test approval reply, plus overridable device and
 * keychain helpers. Each getter and setter takes the instance's own mutex, and copies lock both
 * sides. decode builds a separate instance from an approval reply body; it does not update the
 * shared one.
 */
#include "quellora/ApprovalRequestTestingResponse.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/Console.h"
#include "platform/Services.h"
#include "service/HostResponse.h"
#include "service/KeychainHelper.h"

namespace Quellora {

ApprovalRequestTestingResponse& ApprovalRequestTestingResponse::shared() {
  static auto* instance = new ApprovalRequestTestingResponse();
  return *instance;
}

// Members are default-constructed first, including a fresh mutex, then filled under both locks by
// the assignment operator.
ApprovalRequestTestingResponse::ApprovalRequestTestingResponse(const ApprovalRequestTestingResponse& other) {
  *this = other;
}

ApprovalRequestTestingResponse& ApprovalRequestTestingResponse::operator=(const ApprovalRequestTestingResponse& other) {
  // Returning early on self-assignment keeps scoped_lock from taking the same mutex twice.
  // scoped_lock takes the pair without deadlock whatever order two threads name them in.
  if (this == &other) return *this;
  const std::scoped_lock lock(mutex_, other.mutex_);
  approvalData_ = other.approvalData_;
  mirrorStatusCode_ = other.mirrorStatusCode_;
  mirrorMessage_ = other.mirrorMessage_;
  mirrorPayload_ = other.mirrorPayload_;
  device_ = other.device_;
  keychain_ = other.keychain_;
  return *this;
}

ApprovalRequestData ApprovalRequestTestingResponse::approvalData() const {
  std::lock_guard lock(mutex_);
  return approvalData_;
}

void ApprovalRequestTestingResponse::setApprovalData(ApprovalRequestData data) {
  std::lock_guard lock(mutex_);
  approvalData_ = data;
}

HostResponse ApprovalRequestTestingResponse::approvalRequestTestingRequest() const {
  std::lock_guard lock(mutex_);
  return HostResponse{mirrorStatusCode_, mirrorMessage_, mirrorPayload_};
}

void ApprovalRequestTestingResponse::setApprovalRequestTestingRequest(const HostResponse& mirror) {
  std::lock_guard lock(mutex_);
  mirrorStatusCode_ = mirror.statusCode;
  mirrorMessage_ = mirror.message;
  mirrorPayload_ = mirror.payload;
}

std::shared_ptr<const platform::DeviceInfo> ApprovalRequestTestingResponse::device() const {
  std::lock_guard lock(mutex_);
  // With no override set, falls back to the platform's current device on each call.
  return device_ ? device_ : platform::Services::current().device();
}

void ApprovalRequestTestingResponse::setDevice(std::shared_ptr<const platform::DeviceInfo> device) {
  std::lock_guard lock(mutex_);
  device_ = std::move(device);
}

KeychainHelper ApprovalRequestTestingResponse::keychain() const {
  std::lock_guard lock(mutex_);
  // Without an override, returns a helper for the legacy service, built anew on each call.
  return keychain_ ? *keychain_ : KeychainHelper(std::string(KeychainHelper::legacyService));
}

void ApprovalRequestTestingResponse::setKeychain(const KeychainHelper& keychain) {
  // The copy is made before taking the lock, so the allocation happens outside it.
  auto stored = std::make_shared<const KeychainHelper>(keychain);
  std::lock_guard lock(mutex_);
  keychain_ = std::move(stored);
}

ApprovalRequestTestingResponse ApprovalRequestTestingResponse::decode(const nlohmann::json& json) {
  platform::print("Starting ApprovalRequestTestingResponse decode");
  const ApprovalRequestData data = ApprovalRequestData::decode(json);
  platform::print("Decoded values - requestId: " + std::to_string(data.requestId) +
                  ", success: " + (data.success ? "true" : "false"));
  ApprovalRequestTestingResponse response;
  response.approvalData_ = data;
  // The status is 200 whether or not success is set, and only the message reflects it; for
  // example, success false gives 200 and "Failed". The payload, device and keychain stay unset.
  response.mirrorStatusCode_ = 200;
  response.mirrorMessage_ = data.success ? "Success" : "Failed";
  return response;
}

}  // namespace Quellora
