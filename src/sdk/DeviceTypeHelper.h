#pragma once

namespace Quellora {

class DeviceTypeHelper {
 public:
  static bool isIPad();
  // The same test as isIPad().
  static bool isIPadOS();
};

}  // namespace Quellora
