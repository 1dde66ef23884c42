#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace Quellora {

// Raw-value construction for the kit's enumerations: each enumeration with raw
// values specialises the form that matches its raw type.
template <class E>
std::optional<E> fromRawValue(std::string_view raw);

template <class E>
std::optional<E> fromRawValue(int64_t raw);

}  // namespace Quellora
