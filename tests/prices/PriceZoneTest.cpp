// Price zones: their kind, where they apply, rounding up to the traffic unit and the price.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "prices/PriceZone.h"
#include "tests/prices/ZoneSpec.h"

namespace Velunor::Quillon::Ui {
namespace {

// An index below the zone count makes a ranged zone, equal an open-ended one, above an inactive
// one; with count -1, 7 is ranged and 4294967295 open-ended, as if the count were 4294967295. A
// fresh zone is inactive with unit 1, and SetIndex refuses "-1".
TEST(PriceZoneTest, KindFromIndexAndZoneCount) {
  struct Case {
    const wchar_t* index;
    int zoneCount;
    int kind;
  };
  const Case cases[] = {
      {L"0", 2, CPriceZone::kRangedZone},      {L"1", 2, CPriceZone::kRangedZone},
      {L"2", 2, CPriceZone::kOpenEndedZone},   {L"3", 2, CPriceZone::kInactiveZone},
      {L"0", 0, CPriceZone::kOpenEndedZone},   {L"4294967295", -1, CPriceZone::kOpenEndedZone},
      {L"7", -1, CPriceZone::kRangedZone},
  };
  for (const Case& c : cases) {
    CPriceZone zone;
    ASSERT_TRUE(zone.SetIndex(c.index, c.zoneCount));
    EXPECT_EQ(zone.GetKind(), c.kind) << c.zoneCount;
  }
  CPriceZone fresh;
  EXPECT_EQ(fresh.GetKind(), CPriceZone::kInactiveZone);
  EXPECT_EQ(fresh.GetTrafficUnit(), 1u);
  EXPECT_FALSE(fresh.SetIndex(L"-1", 2));
}

constexpr std::uint32_t kLargest32 = std::numeric_limits<std::uint32_t>::max();

// Ranged zones apply from min to max inclusive, open-ended ones from min up with max ignored (here
// 50, below min), inactive ones never.
TEST(PriceZoneTest, Applicability) {
  const auto ranged = MakeZone({L"0", 2, L"1", L"100", L"200", L"0", L"1"});
  const auto open = MakeZone({L"2", 2, L"1", L"100", L"50", L"0", L"1"});
  const auto inactive = MakeZone({L"3", 2, L"1", L"0", L"4000000000", L"0", L"1"});
  struct Case {
    std::uint32_t x;
    int ranged, open;
  };
  const Case cases[] = {{99, 0, 0}, {100, 1, 1}, {200, 1, 1}, {201, 0, 1}, {kLargest32, 0, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(ranged->IsApplicable(c.x), c.ranged) << c.x;
    EXPECT_EQ(open->IsApplicable(c.x), c.open) << c.x << " (trafficmax ignored)";
    EXPECT_EQ(inactive->IsApplicable(c.x), 0) << c.x;
  }
}

// Units 0 and 1 leave x as it is; others round up to the next multiple, so 201 and 209 become 210
// and 1 becomes 1000, while 0 and 200 stay.
TEST(PriceZoneTest, RoundUp) {
  struct Case {
    const wchar_t* unit;
    std::uint32_t x, rounded;
  };
  const Case cases[] = {
      {L"0", 7, 7},       {L"1", 7, 7},        {L"10", 0, 0},       {L"10", 200, 200},
      {L"10", 201, 210},  {L"10", 209, 210},   {L"1000", 1, 1000},
      // The next multiple does not fit 32 bits: stop at the top instead of wrapping to 4.
      {L"10", kLargest32, kLargest32},
      {L"4294967295", kLargest32, kLargest32}, {L"4294967295", 1, kLargest32},
  };
  for (const Case& c : cases) {
    CPriceZone zone;
    ASSERT_TRUE(zone.SetTrafficUnit(c.unit));
    std::uint32_t rounded = 12345;
    zone.RoundUp(c.x, rounded);
    EXPECT_EQ(rounded, c.rounded) << c.x;
  }
}

// price = const + slope × (value − min), the unit having only rounded the value before: 2900 +
// 31.5 × (210 − 200) = 3215, and 2900 + 31.5 × 1000 = 34400 at 1200. 16777217 has no exact float,
// so it reads as 16777216.
TEST(PriceZoneTest, Price) {
  struct Case {
    ZoneSpec spec;
    std::uint32_t value;
    float price;
  };
  const Case cases[] = {
      {{L"0", 1, L"1", L"0", L"200", L"0", L"2900"}, 150, 2900.0f},
      {{L"0", 1, L"10", L"200", L"1200", L"31.5", L"2900"}, 210, 3215.0f},
      {{L"0", 1, L"10", L"200", L"1200", L"31.5", L"2900"}, 200, 2900.0f},
      {{L"0", 1, L"10", L"200", L"1200", L"31.5", L"2900"}, 1200, 34400.0f},
      {{L"0", 1, L"1", L"0", L"10", L"0.9", L"12345"}, 1, 12345.9f},
      {{L"0", 1, L"1", L"0", L"4294967295", L"0", L"16777217"}, 1, 16777216.0f},  // single precision
  };
  for (const Case& c : cases) {
    float price = -1.0f;
    MakeZone(c.spec)->GetPrice(c.value, price);
    EXPECT_EQ(price, c.price) << c.value;
  }
}

}  // namespace
}  // namespace Velunor::Quillon::Ui
