#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/ObservableObject.h"

namespace Quellora {

// Which entry view: the approval answer or the authentication decision.
enum class DecisionEntryKind { approval, authentication };

// The submission behind the two public entry views: one answer in flight, sent
// only for the request shown, its outcome the only one reported; once one was
// delivered no other is sent (a failed one may be retried).
class DecisionEntryModel final : public platform::ObservableObject,
                                 public std::enable_shared_from_this<DecisionEntryModel> {
 public:
  using Completion = std::function<void(const std::string&)>;

  explicit DecisionEntryModel(DecisionEntryKind kind) : kind_(kind) {}

  bool isSubmittingResponse() const { return isSubmittingResponse_; }
  // A response was delivered for `requestId`.
  bool responseDelivered(std::optional<int64_t> requestId) const {
    return deliveredRequestId_ && deliveredRequestId_ == requestId;
  }
  void appeared(std::optional<int64_t> requestId) const;
  // `decision` is "yes" or "no"; `requestId` the environment object's.
  void handleDecision(const std::string& decision, std::optional<int64_t> requestId, bool environmentIsShared,
                      Completion onCompletion);
  void cancel(const std::function<void()>& onCancel) const;

 private:
  void submit(const std::string& decision, int64_t requestId, Completion onCompletion);
  void finish(const std::string& decision, int64_t requestId, bool success, const std::string& failureMessage,
              const Completion& onCompletion);
  std::string source() const;
  std::string failure() const;

  DecisionEntryKind kind_;
  bool isSubmittingResponse_ = false;
  std::optional<int64_t> deliveredRequestId_;
};

}  // namespace Quellora
