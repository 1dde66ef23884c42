#pragma once

namespace Quellora {

// The nineteen icon colour roles of an icon theme.
enum class IconCategory {
  primary,
  secondary,
  accent,
  disabled,
  navigation,
  action,
  instruction,
  warning,
  error,
  success,
  document,
  camera,
  scan,
  biometric,
  security,
  nfc,
  statusActive,
  statusInactive,
  statusProcessing,
};

}  // namespace Quellora
