// A line's two evaluation passes over its zones.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "prices/PriceLine.h"
#include "tests/prices/ZoneSpec.h"

namespace Velunor::Quillon::Ui {
namespace {

TEST(PriceLineTest, EvaluationPasses) {
  struct Case {
    const char* name;
    std::vector<ZoneSpec> zones;
    std::uint32_t x;
    std::uint32_t value;
    float price;
  };
  // Second case: x = 230 lies in the first zone (0 to 250), whose unit 100 rounds it to 300, past
  // 250, so the second zone (251 to 1000) prices it at 5000. Third: index 5 of 1 makes the first
  // zone inactive, and the open-ended second ignores its max of 0. Fourth: x = 30 is in neither
  // zone, so value is 0, priced by the zone 0 to 5 at 3.
  const std::vector<Case> cases = {
      {"overlapping zones: the first applies in both passes",
       {{L"0", 2, L"1", L"0", L"100", L"0", L"100"}, {L"1", 2, L"1", L"50", L"150", L"0", L"200"}},
       75, 75, 100.0f},
      {"rounding past trafficmax prices from the zone holding the rounded value",
       {{L"0", 1, L"100", L"0", L"250", L"0", L"1000"}, {L"1", 1, L"1", L"251", L"1000", L"0", L"5000"}},
       230, 300, 5000.0f},
      {"an inactive zone never prices",
       {{L"5", 1, L"1", L"0", L"1000", L"0", L"1"}, {L"1", 1, L"1", L"0", L"0", L"0", L"42"}},
       10, 10, 42.0f},
      {"no zone for x: value 0, priced by the first zone holding 0",
       {{L"0", 2, L"1", L"10", L"20", L"0", L"7"}, {L"1", 2, L"1", L"0", L"5", L"0", L"3"}},
       30, 99, 3.0f},
      {"no zone at all: both outputs as the caller set them", {}, 30, 99, -1.0f},
  };
  // price -1 and value 99 before each Evaluate show which outputs it wrote; the last case expects
  // both untouched.
  for (const Case& c : cases) {
    CPriceLine line;
    for (const ZoneSpec& spec : c.zones) line.AddZone(MakeZone(spec));
    float price = -1.0f;
    std::uint32_t value = 99;
    line.Evaluate(c.x, price, value);
    EXPECT_EQ(value, c.value) << c.name;
    EXPECT_EQ(price, c.price) << c.name;
  }
}

}  // namespace
}  // namespace Velunor::Quillon::Ui
