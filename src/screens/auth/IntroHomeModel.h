#pragma once

#include <optional>
#include <string>

#include "quellora/Environment.h"
#include "quellora/QuelloraAuthenticationView.h"
#include "quellora/VerificationResult.h"

namespace Quellora {

// What the demo home screen keeps and prints: the member id of the chosen
// environment in the member-id keychain service, the full name in the user
// defaults, and console lines for the outcomes of the views it presents.
struct IntroHomeModel {
  Environment environment = Environment::Staging;

  // The "appEnvironment" user default; Staging when absent or unknown.
  static IntroHomeModel current();

  std::string memberIdKey() const;
  // Absent when there is none and when the keychain fails to read.
  std::optional<std::string> memberId() const;
  static bool hasFullName();
  // Both a full name and a member id are needed to authenticate.
  bool canAuthenticate() const;
  QuelloraAuthenticationView::Configuration authenticationConfiguration() const;

  // Keeps the full name (removed when the result has none) and the member id of
  // a successful verification; the alert's message.
  std::string verificationCompleted(const VerificationResult& result) const;
  static void authenticationCompleted(const QuelloraAuthenticationView::AuthenticationResult& result);
};

}  // namespace Quellora
