/*
 * Tests the payload helpers. payloadValueKind sorts a JSON value into integer, fraction, numeric
 * string, null or another. readAccountActive parses a payload string into an active flag and the
 * value that decided it.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "screens/auth/AccountPayload.h"

namespace Quellora {
namespace {

// 2.0 counts as an integer, booleans and arrays as another, and the unsigned maximum as a
// fraction.
TEST(AccountPayloadTest, ValueKindsAreToldApart) {
  using nlohmann::json;
  const struct {
    json value;
    PayloadValueKind kind;
  } cases[] = {
      {json(1), PayloadValueKind::integer},          {json(-3), PayloadValueKind::integer},
      {json(2.0), PayloadValueKind::integer},        {json(0.5), PayloadValueKind::fraction},
      {json("1"), PayloadValueKind::numericString},  {json("-2.5"), PayloadValueKind::numericString},
      {json(nullptr), PayloadValueKind::null},       {json(true), PayloadValueKind::another},
      {json(false), PayloadValueKind::another},      {json("yes"), PayloadValueKind::another},
      {json::array({1}), PayloadValueKind::another}, {json(18446744073709551615ull), PayloadValueKind::fraction},
  };
  for (const auto& c : cases) EXPECT_EQ(payloadValueKind(c.value), c.kind) << c.value.dump();
}

// Entries are read in order, and values that are not integers (strings, fractions, null) are
// skipped. The first integer decides, and it means active only when positive. A payload that is
// not an array, holds a non-object, is empty or is not valid JSON decides nothing.
TEST(AccountPayloadTest, TheFirstIntegerAccountActiveDecides) {
  const struct {
    const char* payload;
    bool active;
    std::optional<int64_t> value;
  } cases[] = {
      {R"([{"AccountActive": 1}])", true, 1},
      {R"([{"AccountActive": 7}])", true, 7},
      {R"([{"AccountActive": 0}])", false, 0},
      {R"([{"AccountActive": -1}])", false, -1},
      {R"([{"Other": 1}, {"AccountActive": 1}])", true, 1},
      {R"([{"AccountActive": 0}, {"AccountActive": 1}])", false, 0},
      {R"([{"AccountActive": "1"}, {"AccountActive": 0}])", false, 0},
      {R"([{"AccountActive": 0.5}, {"AccountActive": 1}])", true, 1},
      {R"([{"AccountActive": null}, {"AccountActive": 2}])", true, 2},
      {R"([{"AccountActive": 1.0}])", true, 1},
      {R"([{"AccountActive": true}])", false, std::nullopt},
      {R"([{"AccountActive": "1"}])", false, std::nullopt},
      {R"({"AccountActive": 1})", false, std::nullopt},
      {R"([{"AccountActive": 1}, 3])", false, std::nullopt},
      {R"([])", false, std::nullopt},
      {"   ", false, std::nullopt},
      {"not json", false, std::nullopt},
      {"[{\"AccountActive\": 1}", false, std::nullopt},
      {"\xff\xfe", false, std::nullopt},
  };
  for (const auto& c : cases) {
    const AccountActiveReading reading = readAccountActive(c.payload);
    EXPECT_EQ(reading.active, c.active) << c.payload;
    EXPECT_EQ(reading.decidingValue, c.value) << c.payload;
  }
}

}  // namespace
}  // namespace Quellora
