#pragma once
// A price zone as a line of lineprice.xml gives it, for the zone and line tests.
#include <gtest/gtest.h>

#include <memory>

#include "prices/PriceZone.h"

namespace Velunor::Quillon::Ui {

struct ZoneSpec {
  const wchar_t* index;
  int zoneCount;
  const wchar_t* unit;
  const wchar_t* min;
  const wchar_t* max;
  const wchar_t* slope;
  const wchar_t* constPrice;
};

inline std::unique_ptr<CPriceZone> MakeZone(const ZoneSpec& spec) {
  auto zone = std::make_unique<CPriceZone>();
  EXPECT_TRUE(zone->SetIndex(spec.index, spec.zoneCount));
  EXPECT_TRUE(zone->SetTrafficUnit(spec.unit));
  EXPECT_TRUE(zone->SetTrafficMin(spec.min));
  EXPECT_TRUE(zone->SetTrafficMax(spec.max));
  EXPECT_TRUE(zone->SetSlope(spec.slope));
  EXPECT_TRUE(zone->SetConstPrice(spec.constPrice));
  return zone;
}

}  // namespace Velunor::Quillon::Ui
