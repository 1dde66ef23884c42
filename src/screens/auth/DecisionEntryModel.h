#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "quellora/platform/foundation/ObservableObject.h"
#include "screens/auth/ShownRequest.h"

namespace Quellora {

// Which entry view: the approval answer or the authentication decision.
enum class DecisionEntryKind { approval, authentication };

// The submission behind the two public entry views: one answer in flight, sent
// for the request bound when the screen appeared, its outcome the only one
// reported; once one was delivered no other is sent (a failed one may be
// retried). Another request in the shared state makes the screen stale: nothing
// more is sent from it.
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
  // Binds the request shown: the environment object's.
  void appeared(std::optional<int64_t> requestId);
  // `decision` is "yes" or "no", for the request bound on appearance.
  void handleDecision(const std::string& decision, bool environmentIsShared, Completion onCompletion);

 private:
  void submit(const std::string& decision, int64_t requestId, Completion onCompletion);
  void finish(const std::string& decision, int64_t requestId, bool success, const std::string& failureMessage,
              const Completion& onCompletion);
  std::string source() const;
  std::string failure() const;

  DecisionEntryKind kind_;
  ShownRequest shown_;
  bool isSubmittingResponse_ = false;
  std::optional<int64_t> deliveredRequestId_;
};

}  // namespace Quellora
