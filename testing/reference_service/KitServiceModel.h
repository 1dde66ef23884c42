#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "testing/reference_service/ScriptedAnswer.h"

namespace Quellora::testing {

// How the reference service answers the verification, test-push, approval, decision,
// authentication and Okta endpoints where nothing is scripted: test pushes get
// request ids that answers and decisions must name; authentication knows the
// members a test adds. Safe from any thread.
class KitServiceModel {
 public:
  static bool serves(const std::string& path);
  // `path` with its leading "/", `query` without "?".
  ScriptedAnswer answer(const std::string& path, const std::string& query, const std::string& body);

  void addMember(const std::string& memberId, bool active);
  std::set<int64_t> pushedRequestIds() const;

 private:
  ScriptedAnswer verification(const std::string& body);
  ScriptedAnswer testPush(const std::string& body);
  ScriptedAnswer approval(const std::string& body);
  ScriptedAnswer decision(const std::string& body);
  ScriptedAnswer authentication(const std::string& query, const std::string& body);
  static ScriptedAnswer oktaRegistration(const std::string& body);
  bool knows(const std::string& requestId) const;

  mutable std::mutex mutex_;
  int64_t lastRequestId_ = 1000;
  int64_t lastMemberNumber_ = 0;
  std::set<int64_t> pushed_;
  std::map<std::string, bool> members_;  // member id -> active
};

}  // namespace Quellora::testing
