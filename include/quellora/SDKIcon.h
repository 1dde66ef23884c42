#pragma once

#include <string>

namespace Quellora {

// A built-in icon, or a custom one by name; `identifier` keys a theme's custom icons.
class SDKIcon {
 public:
  static SDKIcon check() { return SDKIcon("check"); }
  static SDKIcon warning() { return SDKIcon("warning"); }
  static SDKIcon info() { return SDKIcon("info"); }
  static SDKIcon custom(std::string name) { return SDKIcon(std::move(name), true); }

  // "check", "warning", "info", or the custom name unchanged.
  const std::string& identifier() const { return identifier_; }
  bool isCustom() const { return custom_; }

 private:
  explicit SDKIcon(std::string identifier, bool custom = false) : identifier_(std::move(identifier)), custom_(custom) {}
  std::string identifier_;
  bool custom_;
};

}  // namespace Quellora
