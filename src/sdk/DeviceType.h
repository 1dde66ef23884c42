#pragma once

namespace Quellora {

enum class DeviceType { iPhone, iPad, unknown };

}  // namespace Quellora
